/*
 * Sends every message box, file picker and desktop-open request through a DialogSeam. The free
 * functions call Current(), which returns an installed seam if there is one, and otherwise a
 * static Qt-backed implementation parented to the widget given to SetDialogParent.
 * RecordingDialogs installs itself while it exists: it logs each box, file request and opened URL,
 * and hands back queued answers and file choices in order.
 */
#include "gui/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPalette>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <QUrl>

namespace dialogs {
namespace {

QString Title() { return QStringLiteral("Tonvara"); }

class QtDialogs : public DialogSeam {
 public:
  void ShowInfo(const std::string& text) override {
    QMessageBox::information(parent, Title(), QString::fromStdString(text), QMessageBox::Ok);
  }
  bool AskYesNo(const std::string& text) override {
    return QMessageBox::question(parent, Title(), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  void ShowError(const std::string& text) override {
    QMessageBox::critical(parent, Title(), QString::fromStdString(text), QMessageBox::Ok);
  }
  std::vector<std::string> GetOpenFileNames(const OpenFilesRequest& request) override {
    const QString filter = QString::fromStdString(QtFilterString(request.filters));
    QString selected = request.filters.empty()
                           ? QString()
                           : filter.section(QStringLiteral(";;"), 0, 0);
    // Each caption already names its patterns ("MP3 文件(*.mp3)"); the
    // patterns Qt filters by are not repeated after it.
    const QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    QStringList names;
    if (request.multiSelect) {
      names = QFileDialog::getOpenFileNames(parent, QString::fromStdString(request.caption), QString(), filter,
                                            &selected, options);
    } else {
      const QString one = QFileDialog::getOpenFileName(parent, QString::fromStdString(request.caption), QString(),
                                                       filter, &selected, options);
      // A cancelled single-file picker returns an empty string, which is turned into an empty
      // list.
      if (!one.isEmpty()) names << one;
    }
    std::vector<std::string> result;
    for (const QString& n : names) result.push_back(n.toStdString());
    return result;
  }

  void OpenWithDesktop(const std::string& url) override { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

  // A QPointer becomes null if the parent widget is destroyed, so the dialogs then open without a
  // parent instead of using a dangling pointer.
  QPointer<QWidget> parent;
};

QtDialogs& RealDialogs() {
  static QtDialogs real;
  return real;
}

DialogSeam* installed = nullptr;

DialogSeam& Current() { return installed ? *installed : RealDialogs(); }

}  // namespace

void ShowInfo(const std::string& text) { Current().ShowInfo(text); }
bool AskYesNo(const std::string& text) { return Current().AskYesNo(text); }
void ShowError(const std::string& text) { Current().ShowError(text); }
std::vector<std::string> GetOpenFileNames(const OpenFilesRequest& request) {
  return Current().GetOpenFileNames(request);
}

void OpenWithDesktop(const std::string& target) {
  const QString t = QString::fromStdString(target);
  // A string starting with '/' is treated as a local path and becomes a file URL; anything else is
  // parsed as a URL, such as a "mailto:" target.
  const QUrl url = t.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(t) : QUrl(t);
  Current().OpenWithDesktop(url.toString().toStdString());
}

void SetDialogParent(QWidget* parent) { RealDialogs().parent = parent; }
void InstallSeam(DialogSeam* seam) { installed = seam; }

// Joins the filters with ";;", the separator Qt's file dialogs expect, and turns ';' inside
// patterns into spaces. Caption "MP3" with patterns "*.mp3;*.MP3" gives "MP3 (*.mp3 *.MP3)".
std::string QtFilterString(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const FileFilter& f : filters) {
    QString patterns = QString::fromStdString(f.patterns);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    parts << QStringLiteral("%1 (%2)").arg(QString::fromStdString(f.caption), patterns);
  }
  return parts.join(QStringLiteral(";;")).toStdString();
}

bool LoadQtChineseTexts(QTranslator& translator) {
  // Looks for the qtbase catalog for Chinese (China) in Qt's translations folder so that Qt's
  // built-in dialog texts are translated. It returns false if no such file is found.
  return translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void UseSkinAccent() {
  // Changes the application-wide palette, so it affects every widget that uses the default
  // palette.
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xED));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, QColor(0x23, 0x59, 0xCF));
  QApplication::setPalette(palette);
}

// Installed for its whole lifetime; destruction switches back to the Qt dialogs.
RecordingDialogs::RecordingDialogs() { InstallSeam(this); }
RecordingDialogs::~RecordingDialogs() { InstallSeam(nullptr); }

void RecordingDialogs::ShowInfo(const std::string& text) { boxes.push_back({Kind::Info, text}); }
bool RecordingDialogs::AskYesNo(const std::string& text) {
  boxes.push_back({Kind::Question, text});
  // With no queued answer, each question is answered No.
  if (answers.empty()) return false;
  const bool a = answers.front();
  answers.pop_front();
  return a;
}
void RecordingDialogs::ShowError(const std::string& text) { boxes.push_back({Kind::Error, text}); }
std::vector<std::string> RecordingDialogs::GetOpenFileNames(const OpenFilesRequest& request) {
  fileRequests.push_back(request);
  // With no queued choice, the picker behaves as if the user cancelled.
  if (fileChoices.empty()) return {};
  auto choice = fileChoices.front();
  fileChoices.pop_front();
  return choice;
}

void RecordingDialogs::OpenWithDesktop(const std::string& url) { opened.push_back(url); }

// Returns the texts of the recorded boxes of one kind, in the order they were shown.
std::vector<std::string> RecordingDialogs::Texts(Kind kind) const {
  std::vector<std::string> out;
  for (const Box& b : boxes)
    if (b.kind == kind) out.push_back(b.text);
  return out;
}

}  // namespace dialogs
