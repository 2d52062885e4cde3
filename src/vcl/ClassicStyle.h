#pragma once

#include <QImage>
#include <QProxyStyle>

#include <map>
#include <tuple>

class QStyleOptionFrame;

/// The classic bevelled look (Qt's "Windows" style), the same at every scale: on a screen of
/// several device pixels a pixel, each frame, bevel, focus mark and the menu bar's edge is the
/// one drawn at one device pixel a pixel, enlarged by whole pixels (Qt's own style keeps those
/// lines one device pixel thin while the faces inside them grow). An edit box's sunken panel
/// is drawn once for each size, state and palette and copied from then on: the style draws
/// that panel line by line, and a box that counts is repainted at every change of its text.
class ClassicStyle : public QProxyStyle {
public:
    ClassicStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    /// A picture of one pixel a window pixel, enlarged by whole pixels on a high-density
    /// screen: each of its pixels covers exactly the device pixels that its window pixel
    /// covers, as the widgets' own edges fall, with no smoothing.
    void drawItemPixmap(QPainter* painter, const QRect& rect, int alignment,
                        const QPixmap& pixmap) const override;
    /// The overflow buttons' arrows of a menu or tool bar are loaded when first drawn: every
    /// menu bar asks for its arrow as it is made, and shows it only when it is too narrow for
    /// its menus.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    void drawPanel(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const;

    // Size, state, palette, colour group, line widths and features.
    using PanelKey = std::tuple<int, int, unsigned, qint64, int, int, int, unsigned>;
    mutable std::map<PanelKey, QImage> panels_;
};
