#pragma once
// The app's one theme: its colours in a dark and a light form, chosen by the desktop's colour
// scheme (the desktop portal's "color-scheme": 1 asks for dark, 2 for light; with no preference,
// or without a portal, the app keeps its own dark look), its type styles, spacing and corner
// radii. Every view reads it as the QML singleton `Theme`; the widgets (the tray and its menus)
// take their palette from it too (WidgetPalette). No view writes a colour or a font size of
// its own.
//
// GUI thread only.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace torvane::messages {

class PortalSetting;

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    // Colours.
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor field READ field NOTIFY changed)
    Q_PROPERTY(QColor control READ control NOTIFY changed)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY changed)
    // The edge of a control (buttons, boxes, fields, a switch's track), at 3:1 on the grounds.
    Q_PROPERTY(QColor controlBorder READ controlBorder NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    // Text in the accent's hue (links, text buttons), at 4.5:1 on the grounds.
    Q_PROPERTY(QColor link READ link NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor purple READ purple NOTIFY changed)
    Q_PROPERTY(QColor teal READ teal NOTIFY changed)
    // A translucent fill with a hint of the ground, for badges over pictures (X11 has no blurred
    // material behind a view).
    Q_PROPERTY(QColor translucentFill READ translucentFill NOTIFY changed)
    // The tooltip's text and the hover circle: white on dark, black on light.
    Q_PROPERTY(QColor contrast READ contrast NOTIFY changed)
    // Shades of bevels, frames and separators, lightest first.
    Q_PROPERTY(QColor light READ light NOTIFY changed)
    Q_PROPERTY(QColor midlight READ midlight NOTIFY changed)
    Q_PROPERTY(QColor mid READ mid NOTIFY changed)
    Q_PROPERTY(QColor dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    // The dark look's ground, text and edge whatever the scheme, for pictures of the app that
    // keep the dark look (the walkthrough's drawing of the hand-off button).
    Q_PROPERTY(QColor darkBackground READ darkBackground CONSTANT)
    Q_PROPERTY(QColor darkForeground READ darkForeground CONSTANT)
    Q_PROPERTY(QColor darkSeparator READ darkSeparator CONSTANT)
    // The light look's accent whatever the scheme, for pictures that keep the light look (the
    // walkthrough's pretend document, whose title bar alone follows the scheme).
    Q_PROPERTY(QColor lightAccent READ lightAccent CONSTANT)
    // Error text is red while developer mode ("devMode") is on, else secondary.
    Q_PROPERTY(
        bool developerMode READ developerMode WRITE setDeveloperMode NOTIFY developerModeChanged)
    // An error's text colour, `errorForeground(true)`, as a property that tells when the scheme
    // or developer mode changes it: a binding to the function alone would keep its first colour.
    Q_PROPERTY(QColor errorText READ errorText NOTIFY errorTextChanged)

    // Faces.
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily CONSTANT)
    // Type styles, in pixels.
    Q_PROPERTY(int largeTitle MEMBER largeTitle_ CONSTANT)
    Q_PROPERTY(int title1 MEMBER title1_ CONSTANT)
    Q_PROPERTY(int title2 MEMBER title2_ CONSTANT)
    Q_PROPERTY(int title3 MEMBER title3_ CONSTANT)
    Q_PROPERTY(int headline MEMBER headline_ CONSTANT)
    Q_PROPERTY(int body MEMBER body_ CONSTANT)
    Q_PROPERTY(int callout MEMBER callout_ CONSTANT)
    Q_PROPERTY(int subheadline MEMBER subheadline_ CONSTANT)
    Q_PROPERTY(int footnote MEMBER footnote_ CONSTANT)
    Q_PROPERTY(int caption MEMBER caption_ CONSTANT)
    // Spacing, in pixels.
    Q_PROPERTY(int spacingTiny MEMBER spacingTiny_ CONSTANT)
    Q_PROPERTY(int spacingSmall MEMBER spacingSmall_ CONSTANT)
    Q_PROPERTY(int spacing MEMBER spacing_ CONSTANT)
    Q_PROPERTY(int spacingLarge MEMBER spacingLarge_ CONSTANT)
    Q_PROPERTY(int spacingHuge MEMBER spacingHuge_ CONSTANT)
    // Corner radii: tooltips, fields, cards and callouts.
    Q_PROPERTY(int radiusSmall MEMBER radiusSmall_ CONSTANT)
    Q_PROPERTY(int radiusField MEMBER radiusField_ CONSTANT)
    Q_PROPERTY(int radiusCard MEMBER radiusCard_ CONSTANT)
    Q_PROPERTY(int radiusLarge MEMBER radiusLarge_ CONSTANT)
    // Sizes of controls: a toolbar icon's round target and a round toolbar button.
    Q_PROPERTY(int toolbarIcon MEMBER toolbarIcon_ CONSTANT)
    Q_PROPERTY(int toolbarButton MEMBER toolbarButton_ CONSTANT)

public:
    enum class Scheme { dark, light };
    // The desktop portal's color-scheme values.
    static Scheme schemeFor(const QVariant& portalValue);

    // Not default-constructible, so that QML takes the process's one theme from create() instead
    // of making its own for each engine.
    explicit Theme(QObject* parent);

    // The process's one theme, which every engine's views and the widgets share.
    static Theme& shared();
    static Theme* create(QQmlEngine*, QJSEngine*);

    Scheme scheme() const { return scheme_; }
    void setScheme(Scheme scheme);
    bool isDark() const { return scheme_ == Scheme::dark; }

    QColor background() const;
    QColor foreground() const;
    QColor secondary() const;
    QColor tertiary() const;
    QColor field() const;
    QColor control() const;
    QColor controlBackground() const;
    QColor controlBorder() const;
    QColor accent() const;
    QColor link() const;
    QColor onAccent() const;
    QColor separator() const;
    QColor red() const;
    QColor green() const;
    QColor orange() const;
    QColor purple() const;
    QColor teal() const;
    QColor translucentFill() const;
    QColor contrast() const;
    QColor light() const;
    QColor midlight() const;
    QColor mid() const;
    QColor dark() const;
    QColor shadow() const;
    QColor darkBackground() const;
    QColor darkForeground() const;
    QColor darkSeparator() const;
    QColor lightAccent() const;

    bool developerMode() const { return developerMode_; }
    void setDeveloperMode(bool on);
    // The colour of a status or failure line: red for an error in developer mode, the
    // secondary colour for an error otherwise, and `nonError` (the secondary colour when
    // invalid) for a line that is no error.
    Q_INVOKABLE QColor errorForeground(bool isError, const QColor& nonError = QColor()) const;
    QColor errorText() const { return errorForeground(true); }

    QString fontFamily() const;
    QString monospaceFamily() const;
    // The text face at a type style's size (body when 0), and the fixed-width one.
    QFont font(int pixelSize = 0, QFont::Weight weight = QFont::Normal) const;
    QFont monospaceFont(int pixelSize = 0, QFont::Weight weight = QFont::Normal) const;

    int body() const { return body_; }
    int callout() const { return callout_; }
    int caption() const { return caption_; }
    int title2() const { return title2_; }

signals:
    void changed();
    void developerModeChanged();
    void errorTextChanged();

private:
    Scheme scheme_ = Scheme::dark;
    bool developerMode_ = false;
    PortalSetting* colorScheme_ = nullptr;

    int largeTitle_ = 26;
    int title1_ = 22;
    int title2_ = 17;
    int title3_ = 15;
    int headline_ = 13;
    int body_ = 13;
    int callout_ = 12;
    int subheadline_ = 11;
    int footnote_ = 10;
    int caption_ = 10;

    int spacingTiny_ = 4;
    int spacingSmall_ = 6;
    int spacing_ = 8;
    int spacingLarge_ = 12;
    int spacingHuge_ = 20;

    int radiusSmall_ = 6;
    int radiusField_ = 12;
    int radiusCard_ = 13;
    int radiusLarge_ = 18;

    int toolbarIcon_ = 28;
    int toolbarButton_ = 36;
};

} // namespace torvane::messages
