#include "ClassicStyle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVersionNumber>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Panels of as many sizes and palettes as a few forms have; past that the copies start over.
constexpr size_t kMostPanels = 64;

// Whether the painter puts each pixel of the window on exactly one device pixel.
bool pixelForPixel(const QPainter* painter)
{
    const QTransform device = painter->deviceTransform();
    return device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
           device.dy() == std::floor(device.dy());
}

// Whether the classic style's lines come out one pixel a window pixel: it draws them one
// pixel of its widget's screen thin, also into a picture of another scale (a widget rendered
// at one device pixel a pixel on a high-density screen).
bool classicLinesFit(const QPainter* painter)
{
    return pixelForPixel(painter) && (!painter->device() || painter->device()->devicePixelRatio() == 1);
}

// The frames, bevels and marks the classic style draws with lines of one device pixel,
// whatever the scale.
bool drawnInDevicePixels(QStyle::PrimitiveElement element)
{
    switch (element) {
    case QStyle::PE_Frame:
    case QStyle::PE_FrameLineEdit:
    case QStyle::PE_FrameMenu:
    case QStyle::PE_FrameFocusRect:
    case QStyle::PE_FrameDefaultButton:
    case QStyle::PE_PanelButtonCommand:
        return true;
    default:
        return false;
    }
}

// What draw paints within rect at one device pixel a pixel, transparent where it paints
// nothing; with the pen, brush and background of painter if one is given (the focus mark's
// dots take their colour from the background).
template <class Draw>
QImage atOnePixel(const QRect& rect, const QPainter* painter, Draw draw)
{
    QImage picture(rect.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter onPicture(&picture);
    onPicture.translate(-rect.topLeft());
    if (painter) {
        onPicture.setPen(painter->pen());
        onPicture.setBrush(painter->brush());
        onPicture.setBrushOrigin(painter->brushOrigin());
        onPicture.setBackground(painter->background());
        onPicture.setBackgroundMode(painter->backgroundMode());
        onPicture.setFont(painter->font());
        onPicture.setLayoutDirection(painter->layoutDirection());
    }
    draw(&onPicture);
    return picture;
}

// The device pixel at which each of count + 1 window pixel edges from first falls, rounded as
// Qt rounds the edges of a widget: a widget and what it draws end on the same device pixels.
std::vector<int> deviceEdges(qreal scale, qreal offset, int first, int count)
{
    std::vector<int> edges(count + 1);
    for (int i = 0; i <= count; ++i)
        edges[i] = qRound(scale * (first + i) + offset);
    return edges;
}

// The picture (one pixel a window pixel) over rect, each of its pixels covering the device
// pixels its window pixel covers. Qt's own enlargement leaves out a picture's last row or
// column where its edge falls halfway between device pixels, and smooths under a style painter.
void drawEnlarged(QPainter* painter, const QRect& rect, const QImage& picture)
{
    if (rect.isEmpty() || picture.size() != rect.size())
        return;
    const QTransform device = painter->deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) {
        // Turned or mirrored: the painter's own enlargement, without smoothing.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->drawImage(rect, picture);
        painter->restore();
        return;
    }
    const std::vector<int> xs = deviceEdges(device.m11(), device.dx(), rect.x(), rect.width());
    const std::vector<int> ys = deviceEdges(device.m22(), device.dy(), rect.y(), rect.height());
    QImage enlarged(xs.back() - xs.front(), ys.back() - ys.front(), QImage::Format_ARGB32_Premultiplied);
    if (enlarged.isNull())
        return;
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<int> column(enlarged.width());
    for (int i = 0; i < rect.width(); ++i)
        for (int x = xs[i]; x < xs[i + 1]; ++x)
            column[x - xs.front()] = i;
    for (int j = 0; j < rect.height(); ++j) {
        if (ys[j] == ys[j + 1])
            continue;
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(j));
        auto* first = reinterpret_cast<QRgb*>(enlarged.scanLine(ys[j] - ys.front()));
        for (int x = 0; x < enlarged.width(); ++x)
            first[x] = from[column[x]];
        for (int y = ys[j] + 1; y < ys[j + 1]; ++y)
            std::memcpy(enlarged.scanLine(y - ys.front()), first, enlarged.bytesPerLine());
    }
    // Drawn device pixel for device pixel.
    painter->save();
    painter->setWorldTransform(QTransform::fromTranslate(xs.front(), ys.front()) * device.inverted() *
                               painter->worldTransform());
    painter->drawImage(0, 0, enlarged);
    painter->restore();
}

// The size QIcon::pixmap asks an icon engine's scaledPixmap for, in window pixels: Qt before
// 6.8 passes it in device pixels (enlarged by the scale), Qt 6.8 and later as it was asked.
// Qt's own library, not the one built against, decides, so it is the one asked.
QSize askedInWindowPixels(const QSize& size, qreal scale)
{
    static const bool inDevicePixels = QLibraryInfo::version() < QVersionNumber(6, 8);
    if (!inDevicePixels || scale <= 0)
        return size;
    return QSize(qRound(size.width() / scale), qRound(size.height() / scale));
}

// An icon of the base style's, read from its files the first time it is drawn or measured.
// Each picture is the one a new icon of the base style's gives for its size, scale, mode and
// state, kept from then on: from Qt 6.8 on an icon chooses among its files by the sizes the
// style names them with until it has read one, and by the picture read from then on, so that
// one icon asked twice for the same size may answer with another file the second time (at one
// device pixel a pixel the 16-pixel arrow first, the 32-pixel one reduced after).
class LoadedWhenUsed : public QIconEngine {
public:
    LoadedWhenUsed(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale =
            painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, picture(rect.size(), scale, mode, state));
    }
    // Asked in device pixels at one device pixel a pixel: by QIcon before Qt 6.8 when it has no
    // scale to pass on, and by whoever asks the engine itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return picture(size, 1, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return picture(askedInWindowPixels(size, scale), scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new LoadedWhenUsed(*this); }
    QString key() const override { return QStringLiteral("LoadedWhenUsed"); }

private:
    // Sizes, scales, modes and states enough for a few screens; past that the copies start over.
    static constexpr size_t kMostPictures = 16;
    // Size, scale, mode, state and the palette a disabled or selected picture is made with.
    using PictureKey = std::tuple<int, int, qreal, int, int, qint64>;

    // A style that has gone since (the application's was replaced) leaves it to the new one.
    const QStyle* style() const { return style_ ? style_.data() : QApplication::style(); }

    QIcon& icon()
    {
        const QStyle* from = style();
        if (!loaded_ && from) {
            icon_ = from->standardIcon(which_);
            loaded_ = true;
        }
        return icon_;
    }

    QPixmap picture(const QSize& size, qreal scale, QIcon::Mode mode, QIcon::State state)
    {
        const qint64 palette = QGuiApplication::palette().cacheKey();
        const PictureKey key{size.width(), size.height(), scale, int(mode), int(state), palette};
        auto found = pictures_.find(key);
        if (found == pictures_.end()) {
            const QStyle* from = style();
            if (!from)
                return QPixmap();
            if (pictures_.size() >= kMostPictures)
                pictures_.clear();
            found = pictures_.emplace(key, from->standardIcon(which_).pixmap(size, scale, mode, state)).first;
        }
        return found->second;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    bool loaded_ = false;
    QIcon icon_;
    std::map<PictureKey, QPixmap> pictures_;
};

} // namespace

ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create("Windows")) {}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_PanelLineEdit && frame && !option->rect.isEmpty())
        drawPanel(frame, painter, widget);
    else if (drawnInDevicePixels(element) && !option->rect.isEmpty() && !classicLinesFit(painter))
        drawEnlarged(painter, option->rect, atOnePixel(option->rect, painter, [&](QPainter* onPicture) {
                         QProxyStyle::drawPrimitive(element, option, onPicture, widget);
                     }));
    else
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ClassicStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (option->rect.isEmpty() || classicLinesFit(painter) || !item ||
        (element != CE_MenuBarEmptyArea && element != CE_MenuBarItem)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The menu bar's face with the line along its last row, or an item's face with the frame
    // it has while its menu is open; then the item's caption at the scale, where the classic
    // style puts it (moved by a pixel while the item is pressed).
    QStyleOptionMenuItem face = *item;
    face.text.clear();
    face.icon = QIcon();
    drawEnlarged(painter, option->rect, atOnePixel(option->rect, painter, [&](QPainter* onPicture) {
                     QProxyStyle::drawControl(element, &face, onPicture, widget);
                 }));
    if (element == CE_MenuBarItem) {
        QStyleOptionMenuItem caption = *item;
        if ((item->state & State_Selected) && (item->state & State_Sunken))
            caption.rect.translate(proxy()->pixelMetric(PM_ButtonShiftHorizontal, item, widget),
                                   proxy()->pixelMetric(PM_ButtonShiftVertical, item, widget));
        QCommonStyle::drawControl(element, &caption, painter, widget);
    }
}

void ClassicStyle::drawItemPixmap(QPainter* painter, const QRect& rect, int alignment,
                                  const QPixmap& pixmap) const
{
    // A picture made for the scale (of a ratio of its own) is drawn as it is.
    if (pixmap.isNull() || pixmap.devicePixelRatio() != 1 || pixelForPixel(painter)) {
        QProxyStyle::drawItemPixmap(painter, rect, alignment, pixmap);
        return;
    }
    const QRect aligned =
        alignedRect(QGuiApplication::layoutDirection(), Qt::Alignment(alignment), pixmap.size(), rect);
    const QRect shown = aligned.intersected(rect);
    const QImage picture = pixmap.toImage();
    drawEnlarged(painter, shown,
                 shown == aligned ? picture : picture.copy(shown.translated(-aligned.topLeft())));
}

void ClassicStyle::drawPanel(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const
{
    // Everything the panel's pixels depend on; the palette's key changes with any of its
    // colours, the colour group with the box's state.
    const PanelKey key{frame->rect.width(),
                       frame->rect.height(),
                       unsigned(frame->state),
                       frame->palette.cacheKey(),
                       int(frame->palette.currentColorGroup()),
                       frame->lineWidth,
                       frame->midLineWidth,
                       unsigned(frame->features)};
    auto found = panels_.find(key);
    if (found == panels_.end()) {
        if (panels_.size() >= kMostPanels)
            panels_.clear();
        // Drawn from the style's palette alone, so that a copy fits any painter.
        const QImage panel = atOnePixel(frame->rect, nullptr, [&](QPainter* onPanel) {
            QProxyStyle::drawPrimitive(PE_PanelLineEdit, frame, onPanel, widget);
        });
        found = panels_.emplace(key, panel).first;
    }
    if (pixelForPixel(painter))
        painter->drawImage(frame->rect.topLeft(), found->second);
    else
        drawEnlarged(painter, frame->rect, found->second);
}

QIcon ClassicStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // A tool bar's asks with its own direction, which the arrow then follows: it is loaded now.
    if ((icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) && !option)
        return QIcon(new LoadedWhenUsed(baseStyle(), icon));
    return QProxyStyle::standardIcon(icon, option, widget);
}
