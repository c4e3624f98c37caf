#include "qt/qt_style.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

namespace platform::qt {

namespace {

// A choice field narrower than this gets the compact layout: Fusion's 19-pixel button
// would leave the rows' fields (55 and 38 pixels) too little room for "第64路" or "翻转".
constexpr int kNarrowChoiceWidth = 60;
// In the compact layout: the button frame's width on each side, the blank between the
// left frame and the text, and the arrow's width (Fusion fits its arrow, 8 pixels wide at
// most, into this: it comes out one pixel slimmer and stays plain to see).
constexpr int kChoiceFrame = 2, kChoiceTextPad = 1, kChoiceArrowWidth = 7;

bool CompactChoice(const QStyleOption* option) {
    const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    return box && !box->editable && box->rect.width() < kNarrowChoiceWidth;
}

// Fusion draws the controls, with four changes for a window laid out in fixed pixels:
// - choice lists drop down below their field instead of opening over it;
// - narrow choice fields have a slim arrow and small margins, so that their items show
//   whole (Fusion caches its drawing of a field by size: the layout follows the width);
// - tab headers are as low as the page layouts expect (the rows start 23 pixels below
//   the tab control's top edge);
// - a tab page covers the whole pane, border included, so that controls placed at the
//   pane's edge are not cut off (the page draws no background; the border shows
//   wherever no control covers it).
class ThemedStyle : public QProxyStyle {
public:
    ThemedStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarTabVSpace) return 6;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        if (control != CC_ComboBox || !CompactChoice(option) ||
            (sub != SC_ComboBoxArrow && sub != SC_ComboBoxEditField))
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect& r = option->rect;
        const int arrowLeft = r.right() - kChoiceFrame - kChoiceArrowWidth + 1;
        QRect rect;
        if (sub == SC_ComboBoxArrow) {
            rect.setRect(arrowLeft, r.top(), kChoiceArrowWidth, r.height());
        } else {
            const int left = r.left() + kChoiceFrame + kChoiceTextPad;
            rect.setRect(left, r.top() + kChoiceFrame, arrowLeft - left, r.height() - 2 * kChoiceFrame);
            // Pressed, the text moves with the button, as in Fusion's own layout.
            if (option->state & (State_Sunken | State_On)) rect.translate(1, 1);
        }
        return visualRect(option->direction, r, rect);
    }

    // The label uses the whole text field: the common style keeps a pixel blank on either
    // side, which the compact layout has already allowed for.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (element != CE_ComboBoxLabel || !CompactChoice(option) || !box->currentIcon.isNull())
            return QProxyStyle::drawControl(element, option, painter, widget);
        if (box->currentText.isEmpty()) return;
        const QRect field = proxy()->subControlRect(CC_ComboBox, box, SC_ComboBoxEditField, widget);
        painter->save();
        painter->setClipRect(field);
        proxy()->drawItemText(painter, field,
                              static_cast<int>(visualAlignment(box->direction, box->textAlignment).toInt()),
                              box->palette, box->state & State_Enabled, box->currentText);
        painter->restore();
    }

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
        if (element == SE_TabWidgetTabContents) return QProxyStyle::subElementRect(SE_TabWidgetTabPane, option, widget);
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

struct Scheme {
    QColor window, button, highlight;
};

QPalette MakePalette(const Scheme& s) {
    QPalette p(s.button, s.window);
    const QColor black(0, 0, 0), white(255, 255, 255), grey(150, 150, 140);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, black);
        p.setColor(group, QPalette::Text, black);
        p.setColor(group, QPalette::ButtonText, black);
        p.setColor(group, QPalette::Base, white);
        p.setColor(group, QPalette::AlternateBase, s.window.lighter(104));
        p.setColor(group, QPalette::Highlight, s.highlight);
        p.setColor(group, QPalette::HighlightedText, white);
        p.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 225));
        p.setColor(group, QPalette::ToolTipText, black);
        p.setColor(group, QPalette::PlaceholderText, grey);
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    p.setColor(QPalette::Disabled, QPalette::Text, grey);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
    p.setColor(QPalette::Disabled, QPalette::Base, s.window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, s.highlight.lighter(130));
    return p;
}

}  // namespace

void PrepareStyle() {
    if (dynamic_cast<ThemedStyle*>(QApplication::style())) return;
    QApplication::setStyle(new ThemedStyle);
    // Nearly every caption is Chinese. A CJK face first, as on a Chinese desktop, spares each
    // text the search for a face that has its characters; the platform's face stays last.
    // Unhinted, the glyphs are not passed through the auto-hinter, which costs more than
    // everything else at start-up and changes no pixel position of the fixed layout.
    QFont font = QApplication::font();
    QStringList families{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                         QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Source Han Sans SC")};
    families << font.families();
    if (!families.contains(font.family())) families << font.family();
    font.setFamilies(families);
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
}

void ApplyVisualStyle(int scheme) {
    static const Scheme schemes[] = {
        {QColor(236, 233, 216), QColor(236, 233, 216), QColor(49, 106, 197)},   // blue
        {QColor(232, 234, 215), QColor(223, 229, 199), QColor(128, 150, 92)},   // olive green
        {QColor(224, 223, 227), QColor(224, 223, 227), QColor(178, 180, 191)},  // silver
    };
    if (scheme < 1 || scheme > 3) return;
    PrepareStyle();
    static QPalette palettes[3];
    QPalette& palette = palettes[scheme - 1];
    if (palette.resolveMask() == 0) palette = MakePalette(schemes[scheme - 1]);
    // The same scheme again is the same palette object: Qt then does nothing.
    QApplication::setPalette(palette);
}

QImage DrawAppIconImage() {
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Olive tile.
    QLinearGradient tile(0, 12, 0, 244);
    tile.setColorAt(0, QColor(163, 186, 104));
    tile.setColorAt(1, QColor(82, 104, 44));
    p.setPen(QPen(QColor(56, 72, 28), 6));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(12, 12, 232, 232), 46, 46);

    // House.
    QPainterPath house;
    house.moveTo(128, 40);
    house.lineTo(216, 118);
    house.lineTo(192, 118);
    house.lineTo(192, 210);
    house.lineTo(64, 210);
    house.lineTo(64, 118);
    house.lineTo(40, 118);
    house.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 238));
    p.drawPath(house);

    // The control module inside: a chip with its pins.
    p.setBrush(QColor(70, 92, 36));
    p.drawRoundedRect(QRectF(98, 132, 60, 52), 6, 6);
    for (int i = 0; i < 4; ++i) {
        const qreal y = 138 + i * 12;
        p.drawRect(QRectF(86, y, 10, 5));
        p.drawRect(QRectF(160, y, 10, 5));
    }
    p.setBrush(QColor(255, 214, 80));
    p.drawEllipse(QPointF(128, 158), 8, 8);

    // Its signal, up through the roof.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 214, 80), 9, Qt::SolidLine, Qt::RoundCap));
    for (int r : {22, 40}) p.drawArc(QRectF(128 - r, 112 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    p.end();
    return image;
}

QIcon AppIcon() { return QIcon(QPixmap::fromImage(DrawAppIconImage())); }

}  // namespace platform::qt
