#pragma once

#include <QPixmap>
#include <QProxyStyle>

#include <map>
#include <tuple>

/// The classic bevelled look (Qt's "Windows" style), with the sunken panel of an edit box
/// drawn once for each size, state and palette and copied from then on: the style draws that
/// panel line by line, and a box that counts is repainted at every change of its text.
class ClassicStyle : public QProxyStyle {
public:
    ClassicStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    // Size, device pixel ratio, state, palette, colour group, line widths and features.
    using PanelKey = std::tuple<int, int, qreal, unsigned, qint64, int, int, int, unsigned>;
    mutable std::map<PanelKey, QPixmap> panels_;
};
