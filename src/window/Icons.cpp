/*
 * Builds the icons of the commands and of the program itself. A command's number is looked up in a
 * table, and its picture is sought in the theme folder in the preferred form, then in the other
 * form, and last in the application's style; an unknown number gives a null icon. The program's
 * icon needs no files: it is painted afresh at seven sizes. Nothing is cached here, so each call
 * for a command icon searches the disk again. A QApplication must exist first, as pixmaps and the
 * style depend on it.
 */
#include "window/Icons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QStandardPaths>
#include <QStyle>

namespace {

// FullColour stands for the PNG files in fixed-size folders, Symbolic for the "-symbolic.svg"
// files under "scalable".
enum class ThemeForm { FullColour, Symbolic };

struct CommandPicture {
    int index;
    const char* themeName;          // freedesktop icon name in the theme
    ThemeForm preferred;            // the form that reads better at tool-bar size; the other one follows
    QStyle::StandardPixmap standIn; // the style's picture when the theme has none
};

// Open and Open Dataset share picture 2; the three clear-memo buttons share picture 31.
const CommandPicture CommandPictures[] = {
    {1, "document-new", ThemeForm::FullColour, QStyle::SP_FileIcon},                 // New SQL
    {2, "document-open", ThemeForm::FullColour, QStyle::SP_DialogOpenButton},        // Open, Open Dataset
    {3, "window-close", ThemeForm::FullColour, QStyle::SP_DialogCloseButton},        // Close Dataset
    {4, "document-save", ThemeForm::FullColour, QStyle::SP_DialogSaveButton},        // Save
    {7, "document-print", ThemeForm::FullColour, QStyle::SP_FileDialogInfoView},     // Print
    {12, "edit-cut", ThemeForm::FullColour, QStyle::SP_DialogDiscardButton},         // Cut
    {13, "edit-copy", ThemeForm::FullColour, QStyle::SP_FileDialogContentsView},     // Copy
    {14, "edit-paste", ThemeForm::FullColour, QStyle::SP_FileDialogDetailedView},    // Paste
    {15, "folder", ThemeForm::FullColour, QStyle::SP_DirIcon},                       // Change Database (a folder)
    {16, "help-contents", ThemeForm::FullColour, QStyle::SP_MessageBoxQuestion},     // ReadMe
    {19, "media-playback-start", ThemeForm::Symbolic, QStyle::SP_MediaPlay},         // Run SQL
    {20, "accessories-text-editor", ThemeForm::FullColour, QStyle::SP_FileLinkIcon}, // New Log
    {31, "edit-clear-all", ThemeForm::FullColour, QStyle::SP_LineEditClearButton},   // Clear memo
};

// The first match wins, so an index may stand only once in the table; commands that share a
// picture share its row. Returns null for an unknown index.
const CommandPicture* FindPicture(int index)
{
    for (const CommandPicture& picture : CommandPictures)
        if (picture.index == index)
            return &picture;
    return nullptr;
}

// Fixed-size folders that read clearly at tool-bar and menu size, and the theme's context folders.
const int ThemeSizes[] = {16, 22, 24, 32, 48};
// The order is the order of search: when a name exists in several contexts, the earliest one
// supplies the picture.
const char* const ThemeContexts[] = {"legacy", "actions", "devices", "places", "mimetypes", "apps", "status"};

// Collects one PNG for each size the theme has. For "edit-cut" at 16 it tries
// "16x16/legacy/edit-cut.png", then "16x16/actions/edit-cut.png" and so on. Missing sizes are
// skipped, and the icon stays null when no file is found at all.
QIcon FullColourFromTheme(const QDir& theme, const QString& name)
{
    QIcon icon;
    for (int size : ThemeSizes) {
        const QString sizeFolder = QStringLiteral("%1x%1/").arg(size);
        for (const char* context : ThemeContexts) {
            const QString file = theme.filePath(sizeFolder + QLatin1String(context) + u'/' + name + ".png");
            if (QFileInfo::exists(file)) {
                icon.addFile(file, QSize(size, size));
                // Leaves the context loop only; the next size is still searched.
                break;
            }
        }
    }
    return icon;
}

QIcon SymbolicFromTheme(const QDir& theme, const QString& name)
{
    for (const char* context : ThemeContexts) {
        const QString file =
            theme.filePath(QStringLiteral("scalable/") + QLatin1String(context) + u'/' + name + "-symbolic.svg");
        if (QFileInfo::exists(file)) {
            QIcon icon(file);
            // An icon made from an existing file is not null even when nothing can draw it, so a
            // trial rendering decides. On failure the search goes on and may end in a null icon,
            // which lets FromTheme try the PNG files.
            if (!icon.pixmap(16).isNull()) // else this Qt cannot draw SVG
                return icon;
        }
    }
    return QIcon();
}

QIcon FromTheme(const QString& themeFolder, const QString& name, ThemeForm preferred)
{
    // QDir takes an empty path as the current directory, so without this test pictures would be
    // looked for there.
    if (themeFolder.isEmpty())
        return QIcon();
    const QDir theme(themeFolder);
    QIcon icon = preferred == ThemeForm::Symbolic ? SymbolicFromTheme(theme, name) : FullColourFromTheme(theme, name);
    if (icon.isNull())
        icon = preferred == ThemeForm::Symbolic ? FullColourFromTheme(theme, name) : SymbolicFromTheme(theme, name);
    return icon;
}

QIcon StandIn(QStyle::StandardPixmap pixmap)
{
    QStyle* style = QApplication::style();
    return style ? style->standardIcon(pixmap) : QIcon();
}

// --- The program's icon ---------------------------------------------------------------------------------

// Draws the mark into a square of side `side`: a database cylinder, lower left, with a stopwatch in
// front of it, lower right.
void PaintAppMark(QPainter& painter, qreal side)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = side / 64.0; // the drawing is laid out on a 64 x 64 grid
    // Lines never get thinner than one pixel: at side 16, u is 0.25 and 1.5 * u only 0.375, so 1.0
    // is used; at side 64 the pen is 1.5 wide.
    const qreal pen = qMax<qreal>(1.0, 1.5 * u);

    // Cylinder.
    const QRectF body(4 * u, 10 * u, 36 * u, 46 * u);
    const qreal capHeight = 12 * u;
    const QColor outline(0x1f, 0x3f, 0x6b);
    QLinearGradient shade(body.topLeft(), body.topRight());
    shade.setColorAt(0.0, QColor(0x2f, 0x5f, 0x9e));
    shade.setColorAt(0.45, QColor(0x6f, 0xa3, 0xe0));
    shade.setColorAt(1.0, QColor(0x2a, 0x55, 0x8f));
    QPainterPath cylinder;
    cylinder.moveTo(body.left(), body.top() + capHeight / 2);
    cylinder.lineTo(body.left(), body.bottom() - capHeight / 2);
    // arcTo counts in degrees, anticlockwise from three o'clock. From 180 over 180 degrees it runs
    // left to right through the lowest point; the arc from 0 below returns right to left over the
    // top and closes the outline.
    cylinder.arcTo(QRectF(body.left(), body.bottom() - capHeight, body.width(), capHeight), 180, 180);
    cylinder.lineTo(body.right(), body.top() + capHeight / 2);
    cylinder.arcTo(QRectF(body.left(), body.top(), body.width(), capHeight), 0, 180);
    painter.setPen(QPen(outline, pen));
    painter.setBrush(shade);
    painter.drawPath(cylinder);
    // Bands between the stacked "platters".
    painter.setBrush(Qt::NoBrush);
    for (int band = 1; band <= 2; ++band) {
        // With a height of 46 and a cap of 12 the step is 34 / 3, about 11.3 grid units, which
        // puts the bands at about 21.3 and 32.7. Unlike arcTo, drawArc takes sixteenths of a
        // degree, hence the factor 16.
        const qreal y = body.top() + band * (body.height() - capHeight) / 3;
        painter.drawArc(QRectF(body.left(), y, body.width(), capHeight), 180 * 16, 180 * 16);
    }
    // Top.
    painter.setBrush(QColor(0x9c, 0xc3, 0xf0));
    painter.drawEllipse(QRectF(body.left(), body.top(), body.width(), capHeight));

    // Stopwatch.
    const QPointF centre(43 * u, 42 * u);
    // Around the centre (43, 42) this covers 24 to 62 across and 23 to 61 down: it overlaps the
    // cylinder, which ends at 40, and stays inside the 64 grid.
    const qreal radius = 19 * u;
    const QColor rim(0x3a, 0x3a, 0x3a);
    painter.setPen(QPen(rim, pen));
    painter.setBrush(rim);
    painter.drawRoundedRect(QRectF(centre.x() - 3.5 * u, centre.y() - radius - 7 * u, 7 * u, 6 * u), u, u);
    // The stem reaches from 21 to 24 while the face begins at 23. The face is painted later and
    // covers the join.
    painter.drawRect(QRectF(centre.x() - 1.5 * u, centre.y() - radius - 2 * u, 3 * u, 3 * u));
    QRadialGradient face(centre - QPointF(5 * u, 5 * u), radius * 1.4);
    face.setColorAt(0.0, Qt::white);
    face.setColorAt(1.0, QColor(0xdd, 0xdd, 0xdd));
    painter.setPen(QPen(rim, qMax<qreal>(1.0, 3 * u)));
    painter.setBrush(face);
    painter.drawEllipse(centre, radius, radius);
    // Elapsed time, from twelve o'clock round to four.
    const qreal inner = radius - 4 * u;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf0, 0x8c, 0x1e));
    // Starts at twelve o'clock (90 degrees); the negative span runs clockwise, and 120 degrees of
    // it end at four.
    painter.drawPie(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), 90 * 16, -120 * 16);
    // Hand.
    painter.setPen(QPen(QColor(0xb0, 0x20, 0x20), qMax<qreal>(1.0, 2.5 * u), Qt::SolidLine, Qt::RoundCap));
    // 0.866 and 0.5 are the cosine and sine of 30 degrees. With y growing downwards the hand
    // points to four o'clock, along the end of the coloured sector, so the two must change
    // together.
    painter.drawLine(centre, centre + QPointF(inner * 0.866, inner * 0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(rim);
    painter.drawEllipse(centre, 2 * u, 2 * u);
}

} // namespace

QIcon CommandIcon(int index, const QString& themeFolder)
{
    const CommandPicture* picture = FindPicture(index);
    if (!picture)
        return QIcon();
    QIcon icon = FromTheme(themeFolder, QLatin1String(picture->themeName), picture->preferred);
    return icon.isNull() ? StandIn(picture->standIn) : icon;
}

QIcon CommandIcon(int index) { return CommandIcon(index, IconThemeFolder()); }

// Gives the first Adwaita folder among the system's data locations, or an empty text when it is
// not installed; CommandIcon then falls back on the style's pictures.
QString IconThemeFolder()
{
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("icons/Adwaita"),
                                  QStandardPaths::LocateDirectory);
}

QIcon AppIcon()
{
    QIcon icon;
    // Each size is painted on its own rather than scaled from one image, so that the minimum line
    // width in PaintAppMark takes effect at the small ones.
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the mark does not cover the whole square.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        PaintAppMark(painter, side);
        // Painting has to be finished before the image is read for the pixmap.
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
