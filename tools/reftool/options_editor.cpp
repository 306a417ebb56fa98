/*
 * Lets a user edit a job line's option text and passes the answer back as the first line of a temp
 * file. RunOptionsEditor takes the temp file and an optional -oper pair off the arguments, joins
 * the rest into one text, and gets the answer from an environment variable, a dialog or, with
 * neither at hand, the word "canceled". The file is written in all three cases, so the choice is
 * read there and not from the exit code.
 */
#include "options_editor.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tool_options.h"

namespace zeljob::reftool {
namespace {

// An off-screen platform (as test runs set) counts as none: nobody could answer the dialog.
bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr &&
      (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
    return false;
  // A variable that is set but empty counts as no display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The user's new options, or "canceled".
std::string AskInDialog(const std::string& title, const std::string& current, int argc,
                        char** argv) {
  // Created only on this path: a QApplication that finds no usable platform ends the process, so
  // scripted and display-less runs must not reach it.
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(title));
  // The dialog owns the layout and widgets through Qt's parent links, hence no delete.
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("Options:"), &dialog));
  auto* edit = new QLineEdit(QString::fromStdString(current), &dialog);
  edit->setMinimumWidth(420);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return "canceled";
  return edit->text().toStdString();
}

}  // namespace

int RunOptionsEditor(const std::string& tool_name, const std::vector<std::string>& args, int argc,
                     char** argv) {
  if (args.empty()) {
    std::fprintf(stderr, "%s: -config needs the temp file\n", tool_name.c_str());
    return 2;
  }
  const std::string temp_file = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  std::string oper;
  // The pair counts only directly after the temp file and with a value; a lone -oper stays in the
  // option text.
  if (rest.size() >= 2 && (rest[0] == "-oper" || rest[0] == "-OPER")) {
    oper = rest[1];
    rest.erase(rest.begin(), rest.begin() + 2);
  }
  const std::string current = JoinArguments(rest);

  std::string answer;
  // Asked before the display, so a scripted run opens no dialog. A variable set to nothing is
  // still an answer.
  if (const char* scripted = std::getenv("ZELJOB_REFTOOL_CONFIG_ANSWER")) {
    answer = scripted;
  } else if (HasDisplay()) {
    answer = AskInDialog(tool_name + " options" + (oper.empty() ? "" : " (" + oper + ")"), current,
                         argc, argv);
  } else {
    std::fprintf(stderr, "%s: no display to edit the options on; they stay as they were\n",
                 tool_name.c_str());
    answer = "canceled";
  }
  std::ofstream out(temp_file, std::ios::binary | std::ios::trunc);
  out << answer << "\r\n";
  // A failed open leaves the stream in a failed state, so this one test covers opening and
  // writing.
  return out.flush() ? 0 : 2;
}

}  // namespace zeljob::reftool
