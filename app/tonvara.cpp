// Program entry: the application titled "Tonvara" and its five windows,
// created once in this order and kept until the program ends. Files and
// folders named on the command line ("Open with" in a file manager) start
// in the list.
#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "gui/about_box.h"
#include "gui/main_window.h"
#include "gui/chinese_font.h"
#include "gui/dialogs.h"
#include "gui/dir_dialog.h"
#include "gui/settings/settings_dialog.h"
#include "gui/tag_editor_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tonvara"));
  // The desktop entry's name, so a Wayland compositor finds the entry's icon.
  QApplication::setDesktopFileName(QStringLiteral("io.github.tonvara.Tonvara"));
  QApplication::setFont(ChineseFont(9));
  // The interface is Chinese whatever the locale: Qt's own buttons, dialogs
  // and menus come from Qt's Chinese translation when it is installed, and
  // stay English otherwise.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  QTranslator qtTexts;
  if (dialogs::LoadQtChineseTexts(qtTexts)) QApplication::installTranslator(&qtTexts);
  dialogs::UseSkinAccent();

  Tfm_main fm_main;
  Tfm_about fm_about(&fm_main);
  Tfm_dir fm_dir(&fm_main);
  Tfm_set fm_set(&fm_main);
  Tfm_id3 fm_id3(&fm_main);
  fm_main.AttachWindows(&fm_about, &fm_dir, &fm_set, &fm_id3);

  fm_main.show();
  fm_main.AddStartFiles(QApplication::arguments().mid(1));
  return app.exec();
}
