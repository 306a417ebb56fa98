#!/usr/bin/env python3
"""Checks run records against the run record schema: check_run_records.py SCHEMA RECORD...

Prints every record that does not hold with why, and ends with status 1 when there was one."""
import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    bad = 0
    for path in sys.argv[2:]:
        try:
            # Strict UTF-8: a record is UTF-8 JSON; stray bytes are escaped, never raw.
            with open(path, encoding="utf-8", errors="strict") as f:
                record = json.load(f)
        except (OSError, ValueError) as e:
            print(f"{path}: not readable as UTF-8 JSON: {e}")
            bad += 1
            continue
        errors = sorted(validator.iter_errors(record), key=lambda e: list(e.path))
        for e in errors[:5]:
            print(f"{path}: {'/'.join(str(p) for p in e.path)}: {e.message}")
        bad += bool(errors)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
