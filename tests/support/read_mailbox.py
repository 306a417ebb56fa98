#!/usr/bin/env python3
"""Reads an mbox file as the mail tests need it: read_mailbox.py MBOX.

Prints a JSON list with one object per message: its envelope recipient, the names of its
headers in order, the decoded subject, To, Date (and whether it parses), Message-ID, the
content type and the decoded body."""
import email.policy
import email.utils
import json
import mailbox
import sys


def main():
    out = []
    for message in mailbox.mbox(sys.argv[1], create=False):
        parsed = email.message_from_bytes(message.as_bytes(), policy=email.policy.default)
        date = parsed.get("Date", "")
        try:
            date_ok = email.utils.parsedate_to_datetime(str(date)) is not None
        except (TypeError, ValueError):
            date_ok = False
        out.append({
            "envelope_to": str(parsed.get("Envelope-to", "")),
            "headers": [name for name in parsed.keys()],
            "subject": str(parsed.get("Subject", "")),
            "to": str(parsed.get("To", "")),
            "date": str(date),
            "date_ok": date_ok,
            "message_id": str(parsed.get("Message-ID", "")),
            "content_type": parsed.get_content_type(),
            "charset": parsed.get_content_charset() or "",
            "body": parsed.get_content() if not parsed.is_multipart() else "",
        })
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
