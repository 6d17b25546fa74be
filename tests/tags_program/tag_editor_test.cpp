// The tag editor on the main list's rows and records, driven through its
// handlers and through real clicks and keys on the offscreen platform.
#include "gui/tag_editor_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "gui/genre_names.h"

namespace {

// Duration is 1000 in every record, so SameTags notices if an edit loses a field the editor does
// not show.
AudioFileinfo Record(std::string title, std::string artist, std::string album = "", std::string year = "",
                     std::string comment = "", std::string genre = "") {
  AudioFileinfo r;
  r.Title = std::move(title);
  r.Artist = std::move(artist);
  r.Album = std::move(album);
  r.Year = std::move(year);
  r.Comment = std::move(comment);
  r.Genre = std::move(genre);
  r.Duration = 1000;
  return r;
}

class TagEditorTest : public ::testing::Test {
 protected:
  TagEditorTest() {
    lv.setColumnCount(7);
    // Row 0: a file without tags; row 1: tagged; row 2: only an artist.
    AddRow("a.mp3", Record("", ""));
    AddRow("晴天", Record("晴天", "周杰伦", "叶惠美", "", "好听", "Pop"));
    AddRow("c.wma", Record("", "某人"));
    // saved holds the records before any edit; tests compare infos with it after Cancel or close.
    saved = infos;
    // The dialog is bound to lv and infos, and FormShow copies them into the editor.
    dlg.Attach(&lv, &infos);
  }
  void AddRow(const std::string& caption, const AudioFileinfo& record) {
    // The tree widget becomes the item's parent and owns it, so the item is not deleted here.
    new QTreeWidgetItem(&lv, {QString::fromStdString(caption)});
    infos.push_back(record);
  }
  std::vector<std::string> Captions(const QTreeWidget& list) const {
    std::vector<std::string> out;
    for (int i = 0; i < list.topLevelItemCount(); ++i) out.push_back(list.topLevelItem(i)->text(0).toStdString());
    return out;
  }
  int Selected() const {
    // Returns the index of the first selected row, or -1 when nothing is selected.
    const auto items = dlg.lv_id3->selectedItems();
    return items.isEmpty() ? -1 : dlg.lv_id3->indexOfTopLevelItem(items.first());
  }
  std::vector<std::string> Boxes() const {
    // The order is title, artist, album, year, genre, comment, the same order every expected list
    // uses.
    return {dlg.edt_tatal->text().toStdString(), dlg.edt_art->text().toStdString(),
            dlg.edt_alb->text().toStdString(),   dlg.edt_year->text().toStdString(),
            dlg.edt_genre->currentText().toStdString(), dlg.edt_com->toPlainText().toStdString()};
  }
  void ClickRow(int row) {
    // A real mouse click at the row's centre in viewport coordinates, so the editor's own click
    // handling runs.
    const QRect rect = dlg.lv_id3->visualItemRect(dlg.lv_id3->topLevelItem(row));
    QTest::mouseClick(dlg.lv_id3->viewport(), Qt::LeftButton, {}, rect.center());
  }
  // Typing as an input method delivers Chinese text: one committed string.
  void Type(QLineEdit* edit, const QString& text) {
    // Select-all plus Delete empties the box before the committed string is inserted.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
  }

  QTreeWidget lv;
  TFileInfos infos;
  TFileInfos saved;
  Tfm_id3 dlg;
};

// Compares only the tag texts and Duration; lists of different sizes are never the same.
bool SameTags(const TFileInfos& a, const TFileInfos& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Title != b[i].Title || a[i].Artist != b[i].Artist || a[i].Album != b[i].Album ||
        a[i].Year != b[i].Year || a[i].Comment != b[i].Comment || a[i].Genre != b[i].Genre ||
        a[i].Duration != b[i].Duration) {
      return false;
    }
  }
  return true;
}

TEST_F(TagEditorTest, OpeningShowsTheFirstRowAndGivesItsTitleItsCaption) {
  // FormShow fills the editor from lv and infos and selects row 0.
  dlg.FormShow();
  EXPECT_EQ(Captions(*dlg.lv_id3), (std::vector<std::string>{"a.mp3", "晴天", "c.wma"}));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(dlg.SelectedRow(), 0);
  // Row 0 has no title, so its caption "a.mp3" fills the title box.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"a.mp3", "", "", "", "", ""}));
  ASSERT_EQ(dlg.EditRecords().size(), 3u);
  EXPECT_EQ(dlg.EditRecords()[0].Title, "a.mp3") << "a file without a tag takes its file name as title";

  ClickRow(1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"晴天", "周杰伦", "叶惠美", "", "Pop", "好听"}));
  // The arrow keys move through the rows as clicks do.
  QTest::keyClick(dlg.lv_id3, Qt::Key_Down);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"", "某人", "", "", "", ""}));

  dlg.btn_okClick();
  // After OK, row 0 keeps "a.mp3" as a real title, while row 2's empty title stays empty and its
  // caption stays.
  EXPECT_EQ(infos[0].Title, "a.mp3");
  EXPECT_EQ(Captions(lv), (std::vector<std::string>{"a.mp3", "晴天", "c.wma"})) << "empty titles keep captions";
  EXPECT_EQ(infos[2].Title, "");
  EXPECT_EQ(dlg.lv_id3->topLevelItemCount(), 0) << "emptied on closing";
}

TEST_F(TagEditorTest, AnEditedTitleReachesTheListOnOkOnly) {
  dlg.FormShow();
  ClickRow(1);
  Type(dlg.edt_tatal, QStringLiteral("新标题"));
  Type(dlg.edt_year, QStringLiteral("2003"));
  // Cancel discards the typed title and year, so records and captions are as saved.
  dlg.btn_cancelClick();
  EXPECT_TRUE(SameTags(infos, saved));
  EXPECT_EQ(Captions(lv), (std::vector<std::string>{"a.mp3", "晴天", "c.wma"}));

  dlg.FormShow();
  ClickRow(1);
  Type(dlg.edt_tatal, QStringLiteral("新标题"));
  Type(dlg.edt_year, QStringLiteral("2003"));
  // The genre is set only as edit text, and OK still stores it for the selected row.
  dlg.edt_genre->setEditText(QStringLiteral("华语流行"));
  dlg.btn_okClick();
  EXPECT_EQ(Captions(lv), (std::vector<std::string>{"a.mp3", "新标题", "c.wma"}));
  EXPECT_EQ(infos[1].Title, "新标题");
  EXPECT_EQ(infos[1].Year, "2003");
  EXPECT_EQ(infos[1].Genre, "华语流行");
  EXPECT_EQ(infos[1].Artist, "周杰伦");
  // Fields that were not touched keep their values, including Duration.
  EXPECT_EQ(infos[1].Duration, 1000);
}

TEST_F(TagEditorTest, LeavingTheTitleBoxRenamesTheEditorsRow) {
  // The window must be active for focus to move between boxes, and the rename waits for that move.
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  dlg.FormShow();
  ClickRow(2);
  dlg.edt_tatal->setFocus();
  Type(dlg.edt_tatal, QStringLiteral("改名"));
  EXPECT_EQ(dlg.lv_id3->topLevelItem(2)->text(0), QStringLiteral("c.wma")) << "only leaving the box renames";
  // Moving focus away from the title box is what copies the title to the row.
  dlg.edt_art->setFocus();
  EXPECT_EQ(dlg.lv_id3->topLevelItem(2)->text(0), QStringLiteral("改名"));
  EXPECT_EQ(dlg.EditRecords()[2].Title, "改名");
  // Closing the window acts as Cancel: the editor's list is emptied and infos is unchanged.
  dlg.close();
  EXPECT_EQ(dlg.lv_id3->topLevelItemCount(), 0) << "the close box empties the list too";
  EXPECT_TRUE(SameTags(infos, saved)) << "and keeps nothing";
}

TEST_F(TagEditorTest, AllButtonsFillEveryRowAndLeaveTheCaptions) {
  dlg.FormShow();
  ClickRow(1);
  Type(dlg.edt_art, QStringLiteral("群星"));
  // Button2 is pressed with a real click, and Button1 and Button6 through their handlers; each
  // copies its box to every row.
  QTest::mouseClick(dlg.Button2, Qt::LeftButton);
  Type(dlg.edt_tatal, QStringLiteral("同名"));
  dlg.Button1Click();
  dlg.edt_com->setPlainText(QStringLiteral("两行\n评论"));
  dlg.Button6Click();
  for (const auto& r : dlg.EditRecords()) {
    EXPECT_EQ(r.Artist, "群星");
    EXPECT_EQ(r.Title, "同名");
    EXPECT_EQ(r.Comment, "两行\n评论");
  }
  // Button1 leaves the editor's captions as they were; only OK writes the titles into lv's
  // captions.
  EXPECT_EQ(Captions(*dlg.lv_id3), (std::vector<std::string>{"a.mp3", "晴天", "c.wma"}));
  dlg.btn_okClick();
  for (const auto& r : infos) EXPECT_EQ(r.Artist, "群星");
  EXPECT_EQ(Captions(lv), (std::vector<std::string>{"同名", "同名", "同名"}));
}

TEST_F(TagEditorTest, ResetDropsTheEditsAndSelectsTheFirstRow) {
  dlg.FormShow();
  ClickRow(1);
  Type(dlg.edt_alb, QStringLiteral("别的专辑"));
  // Button2 copies the selected row's artist to every row, and Button7 must undo that as well as
  // the typed album.
  dlg.Button2Click();
  dlg.Button7Click();
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"a.mp3", "", "", "", "", ""}));
  // After the reset, row 0 again takes its file name as title, as it did at opening.
  TFileInfos expected = saved;
  expected[0].Title = "a.mp3";
  EXPECT_TRUE(SameTags(dlg.EditRecords(), expected));
  dlg.btn_okClick();
  EXPECT_TRUE(SameTags(infos, expected));
}

TEST_F(TagEditorTest, AClickOnEmptySpaceReselectsTheRowOfTheOpening) {
  dlg.FormShow();
  ClickRow(2);
  ASSERT_EQ(Selected(), 2);
  const QRect last = dlg.lv_id3->visualItemRect(dlg.lv_id3->topLevelItem(2));
  // There is no item 40 pixels below the last row; a click there selects row 0 again and shows its
  // boxes.
  QTest::mouseClick(dlg.lv_id3->viewport(), Qt::LeftButton, {}, QPoint(10, last.bottom() + 40));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Boxes()[0], "a.mp3");
}

TEST_F(TagEditorTest, TheGenreListHoldsTheNamesOnceAtEveryOpening) {
  // The genre table holds 148 names, and these indexes pin their order.
  EXPECT_EQ(GenreNames.size(), 148u);
  EXPECT_STREQ(GenreNames[0], "Blues");
  EXPECT_STREQ(GenreNames[79], "Hard Rock");
  EXPECT_STREQ(GenreNames[80], "Folk");
  EXPECT_STREQ(GenreNames[147], "SynthPop");
  // Opens twice to check that a second FormShow does not add the names again.
  for (int opening = 0; opening < 2; ++opening) {
    dlg.FormShow();
    ASSERT_EQ(dlg.edt_genre->count(), 148);
    QSet<QString> names;
    for (int i = 0; i < 148; ++i) names.insert(dlg.edt_genre->itemText(i));
    EXPECT_EQ(names.size(), 148);
    EXPECT_EQ(dlg.edt_genre->itemText(14), QStringLiteral("R&B"));
    // A typed genre is a text for the row, not a new entry of the list.
    dlg.edt_genre->setFocus();
    dlg.edt_genre->setEditText(QStringLiteral("自定义"));
    // Return in the combo box keeps the count at 148 and puts the text into the selected row's
    // genre.
    QTest::keyClick(dlg.edt_genre, Qt::Key_Return);
    EXPECT_EQ(dlg.edt_genre->count(), 148);
    EXPECT_EQ(dlg.EditRecords()[0].Genre, "自定义");
    // Cancel between the openings, so the second pass starts from the saved records.
    dlg.btn_cancelClick();
  }
}

TEST_F(TagEditorTest, WithAnEmptyListNothingChanges) {
  QTreeWidget empty;
  TFileInfos none;
  // Rebinds the dialog to an empty list; boxes keep whatever text they had before FormShow.
  dlg.Attach(&empty, &none);
  dlg.edt_art->setText(QStringLiteral("上次"));
  dlg.FormShow();
  EXPECT_EQ(dlg.lv_id3->topLevelItemCount(), 0);
  EXPECT_EQ(dlg.edt_genre->count(), 148);
  EXPECT_EQ(dlg.edt_genre->currentText(), QString()) << "filling the list picks no genre";
  EXPECT_EQ(dlg.edt_art->text(), QStringLiteral("上次"));
  // With no rows, the list click, every button and OK must leave the empty records and the empty
  // list as they are.
  dlg.lv_id3Click();
  for (QPushButton* b : {dlg.Button1, dlg.Button2, dlg.Button3, dlg.Button4, dlg.Button5, dlg.Button6, dlg.Button7}) {
    b->click();
  }
  dlg.btn_okClick();
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(empty.topLevelItemCount(), 0);
}

TEST_F(TagEditorTest, ExecuteOpensModallyFilledAndOkCloses) {
  int rowsWhileOpen = -1;
  // A zero-delay timer fires once Execute's modal loop is running, so the dialog is open and
  // filled when the lambda acts.
  QTimer::singleShot(0, &dlg, [&] {
    rowsWhileOpen = dlg.lv_id3->topLevelItemCount();
    dlg.edt_art->setText(QStringLiteral("模态"));
    dlg.btn_ok->click();
  });
  // Execute returns the dialog's result, Accepted after OK.
  EXPECT_EQ(dlg.Execute(), QDialog::Accepted);
  EXPECT_EQ(rowsWhileOpen, 3);
  // The artist typed while row 0 was selected is written back to its record.
  EXPECT_EQ(infos[0].Artist, "模态");
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(TagEditorTest, EnterInABoxIsOkAndEscapeIsCancel) {
  QTimer::singleShot(0, &dlg, [&] {
    Type(dlg.edt_art, QStringLiteral("回车"));
    // Escape closes the dialog with Rejected and changes nothing.
    QTest::keyClick(dlg.edt_art, Qt::Key_Escape);
  });
  EXPECT_EQ(dlg.Execute(), QDialog::Rejected);
  EXPECT_TRUE(SameTags(infos, saved));

  QTimer::singleShot(0, &dlg, [&] {
    Type(dlg.edt_art, QStringLiteral("回车"));
    // Return in a box triggers the default button btn_ok, giving Accepted and writing the artist.
    QTest::keyClick(dlg.edt_art, Qt::Key_Return);
  });
  EXPECT_EQ(dlg.Execute(), QDialog::Accepted);
  EXPECT_EQ(infos[0].Artist, "回车");
  EXPECT_TRUE(dlg.btn_ok->isDefault());
}

// Every caption fits its control at the fixed size; the picture is kept in
// /tmp for a look.
TEST_F(TagEditorTest, EveryLabelAndButtonIsReadableAt419By269) {
  dlg.FormShow();
  dlg.show();
  // Once shown, the dialog has this fixed size.
  EXPECT_EQ(dlg.size(), QSize(419, 269));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ID3 编辑"));
  EXPECT_EQ(dlg.lv_id3->size(), QSize(149, 265));
  QApplication::processEvents();
  EXPECT_GE(dlg.lv_id3->columnWidth(0), 128);
  // The header spans exactly the viewport's width.
  EXPECT_EQ(dlg.lv_id3->header()->length(), dlg.lv_id3->viewport()->width()) << "the header fills the list";
  EXPECT_EQ(dlg.lv_id3->headerItem()->text(0), QStringLiteral("文件名"));
  const QRect client = dlg.rect();
  for (QWidget* w : dlg.findChildren<QWidget*>()) {
    if (!qobject_cast<QLabel*>(w) && !qobject_cast<QPushButton*>(w) && !qobject_cast<QLineEdit*>(w)) continue;
    // Hidden widgets and the combo box's own child widgets are skipped.
    if (!w->isVisible() || w->parent() == dlg.edt_genre) continue;
    const QRect onDialog(w->mapTo(&dlg, QPoint(0, 0)), w->size());
    EXPECT_TRUE(client.contains(onDialog)) << w->objectName().toStdString();
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text();
    if (text.isEmpty()) continue;
    // The width needed for the trimmed caption in the widget's font; buttons must allow 8 more
    // pixels.
    const QRect needed = w->fontMetrics().boundingRect(text.trimmed());
    EXPECT_GE(w->width(), needed.width() + (qobject_cast<QPushButton*>(w) ? 8 : 0)) << w->objectName().toStdString();
    EXPECT_GE(w->height(), w->fontMetrics().height()) << w->objectName().toStdString();
  }
  // The comment box shows at least two lines.
  EXPECT_GE(dlg.edt_com->height(), 2 * dlg.edt_com->fontMetrics().lineSpacing());
  // The grabbed picture of the dialog is saved to a file.
  EXPECT_TRUE(dlg.grab().save(QStringLiteral("/tmp/tonvara-tag-editor.png")));
}

}  // namespace
