/*
 * Builds a box of fixed size with its parts placed by hand, then fills in the title and version
 * through FormCreate. The acknowledgement takes its own path: SetServerVersion composes the text
 * and, when it differs from the one shown, sets it and picks a font that fits the label. That fit
 * always starts from the font kept at construction, so the box can be kept and updated as the
 * connection changes. Showing the box centres it anew.
 */
#include "window/About.h"

#include "engines/EngineDescriptor.h"
#include "rtl/VersionInfo.h"
#include "window/Icons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

// The largest font, no larger than `font`, in which every line of `text` fits `size`.
QFont FittingFont(QFont font, const QString& text, const QSize& size)
{
    const QStringList lines = text.split(u'\n');
    // Each pass takes half a point off until both height and width fit. In a height of 59, four
    // lines at a spacing of 15 need 60 and fail, while 14 needs 56 and passes.
    for (;;) {
        const QFontMetrics metrics(font);
        bool fits = metrics.lineSpacing() * lines.size() <= size.height();
        for (const QString& line : lines)
            fits = fits && metrics.horizontalAdvance(line) <= size.width();
        // The floor of 6 points ends the loop even if the text still does not fit. A font sized in
        // pixels reports -1 here and comes back unchanged.
        if (fits || font.pointSizeF() <= 6)
            return font;
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
}

QPixmap IconPicture(const QSize& size)
{
    // The icon centred in the picture's frame, so that stretching it to the frame keeps its proportions.
    QPixmap picture(size);
    // A new pixmap holds undefined pixels, so it is cleared before the icon is drawn over part of
    // it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    AppIcon().paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter);
    return picture;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setFixedSize(298, 213);

    AboutPanel = new QFrame(this);
    AboutPanel->setObjectName(QStringLiteral("AboutPanel"));
    AboutPanel->setFrameStyle(QFrame::Box | QFrame::Sunken); // lowered outside, raised inside
    AboutPanel->setGeometry(8, 8, 281, 161);

    ProgramIcon = new QLabel(AboutPanel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 65, 57);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(IconPicture(ProgramIcon->size()));

    ProductName = new QLabel(AboutPanel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->move(88, 16);

    Version = new QLabel(AboutPanel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->move(88, 35);

    Author = new QLabel(QStringLiteral("The Tarnwick developers"), AboutPanel);
    Author->setObjectName(QStringLiteral("Author"));
    Author->move(88, 54);
    // No layout manages these labels, so each has to be sized to its text after the text is set.
    Author->adjustSize();

    Comments = new QLabel(AboutPanel);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setGeometry(8, 94, 265, 59);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label's size and this font must both be in place before SetServerVersion, which fits the
    // text with them.
    commentsFont_ = Comments->font();
    SetServerVersion(QString());

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // The button is centred by its numbers: 111 on the left, 75 wide, and 112 left over of the
    // box's 298.
    OKButton->setGeometry(111, 180, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    FormCreate();
}

void TAboutBox::FormCreate()
{
    QString versionText;
    GetVersionText(versionText);
    const QString title = QApplication::applicationName();
    setWindowTitle(QStringLiteral("About %1").arg(title));
    ProductName->setText(title);
    ProductName->adjustSize();
    // Without a version record there are no numbers to show.
    if (!versionText.isEmpty())
        Version->setText(QString::asprintf("Version %d.%d.%d", VersionMajor, VersionMinor, VersionRelease));
    Version->adjustSize();
}

QString TAboutBox::AcknowledgementText(const QString& serverVersion)
{
    const QString server = serverVersion.isEmpty() ? QStringLiteral("PostgreSQL") : serverVersion;
    // The build as the run records and the version option name it, then what it runs on.
    const QString build = ProgramVersion();
    // The arguments go in with one call, so a percent sign inside a version text is not taken for
    // a place marker. The first one brings its own trailing blank: build "7" gives "Build 7, Qt",
    // no build gives "Built with Qt".
    return QStringLiteral("%1Qt %2. The engine slots run:\n"
                          "DBISAM: SQLite %3, in process\n"
                          "BDE/Paradox: %4, embedded\n"
                          "Advantage: %5, libpq %6")
        .arg(build.isEmpty() ? QStringLiteral("Built with ") : QStringLiteral("Build %1, ").arg(build),
             QString::fromLatin1(qVersion()), DBISAMEngine.LibraryVersion(), BDEEngine.LibraryVersion(), server,
             AdvantageEngine.LibraryVersion());
}

void TAboutBox::SetServerVersion(const QString& serverVersion)
{
    const QString text = AcknowledgementText(serverVersion);
    if (text == Comments->text())
        return;
    Comments->setText(text);
    // Fitting from the label's current font instead would let the text shrink with a long server
    // version and never grow back.
    Comments->setFont(FittingFont(commentsFont_, text, Comments->size()));
}

void TAboutBox::OKButtonClick() { accept(); }

void TAboutBox::showEvent(QShowEvent* event)
{
    // Centred on the screen (the one the owner is on), whatever the owner's position.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    // The available area leaves out task bars. For one of 1920 by 1040 at the origin the centre is
    // (959, 519), and taking off (149, 106) puts the box at (810, 413).
    if (screen)
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}
