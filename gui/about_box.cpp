/*
 * Builds a fixed-size, non-modal about dialog from absolutely positioned widgets inside one framed
 * panel: the icon, the name, the version, a description and link labels. Each link label is
 * created by AddLink, which escapes its text into a rich-text anchor. A click is routed through
 * LinkClick to dialogs::OpenWithDesktop rather than letting Qt open the URL, so an installed
 * dialog seam sees each opened target.
 */
#include "gui/about_box.h"

#include <QFrame>
#include <QLabel>

#include "gui/menu_icons.h"
#include "gui/chinese_font.h"
#include "gui/dialogs.h"

Tfm_about::Tfm_about(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("fm_about"));
  setWindowTitle(QStringLiteral("关于 Tonvara"));
  setFont(ChineseFont(9));
  setFixedSize(294, 277);
  // Non-modal, so the main window stays usable while the box is open.
  setModal(false);

  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setGeometry(8, 8, 278, 261);

  auto* icon = new QLabel(frame);
  icon->setObjectName(QStringLiteral("icon"));
  // Passes the device pixel ratio so the 32-pixel icon is drawn at the screen's real resolution.
  icon->setPixmap(MakeAppIcon(32, devicePixelRatioF()));
  icon->setGeometry(14, 14, 32, 32);

  auto* name = new QLabel(QStringLiteral("Tonvara"), frame);
  name->setObjectName(QStringLiteral("ProductName"));
  QFont bold = ChineseFontPx(14);
  bold.setBold(true);
  name->setFont(bold);
  name->setGeometry(58, 14, 200, 20);

  // QStringLiteral needs TONVARA_VERSION to expand to a string literal.
  auto* version = new QLabel(QStringLiteral("版本: ") + QStringLiteral(TONVARA_VERSION), frame);
  version->setObjectName(QStringLiteral("Version"));
  version->setGeometry(58, 36, 200, 18);

  auto* description = new QLabel(QStringLiteral("在 MP3 WAV WMA 和 OGG之间直接转换."), frame);
  description->setObjectName(QStringLiteral("Comments"));
  description->setWordWrap(true);
  description->setGeometry(14, 70, 250, 40);

  auto* line = new QFrame(frame);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(14, 118, 250, 2);

  auto* homeLabel = new QLabel(QStringLiteral("主页:  "), frame);
  homeLabel->setGeometry(14, 134, 60, 18);
  // Must run after the frame exists, because AddLink looks the frame up to parent the label.
  AddLink(QString::fromLatin1(HomePage), HomePage, 74, 134);

  auto* mailLabel = new QLabel(QStringLiteral("E-mail:  "), frame);
  mailLabel->setGeometry(14, 164, 60, 18);
  AddLink(QString::fromLatin1(SalesMail), std::string("mailto:") + SalesMail, 74, 164);
  AddLink(QString::fromLatin1(SupportMail), std::string("mailto:") + SupportMail, 74, 186);
}

QLabel* Tfm_about::AddLink(const QString& text, const std::string& target, int x, int y) {
  // findChild searches the dialog's children for the frame, so the label lands in the same
  // coordinate space as the other labels.
  auto* link = new QLabel(findChild<QFrame*>());
  link->setText(QStringLiteral("<a href=\"%1\" style=\"color:#1a56db;\">%2</a>")
                    .arg(QString::fromStdString(target).toHtmlEscaped(), text.toHtmlEscaped()));
  link->setTextFormat(Qt::RichText);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Disabled so the activation reaches LinkClick and goes through the dialog seam.
  link->setOpenExternalLinks(false);
  link->setCursor(Qt::PointingHandCursor);
  link->setGeometry(x, y, 196, 18);
  link->setToolTip(QString::fromStdString(target));
  connect(link, &QLabel::linkActivated, this, [this](const QString& url) { LinkClick(url.toStdString()); });
  return link;
}

void Tfm_about::LinkClick(const std::string& target) { dialogs::OpenWithDesktop(target); }
