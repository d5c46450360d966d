#pragma once
// Every length of the Home window and of the floating cards, as a base length in points times a
// zoom factor, so the whole Home follows one zoom step and no view holds a length of its own.
// `HomeSizes::Card` is the same for the floating cards, whose zoom moves only half as far from
// 1 as the Home's. No member is rounded; compound members are sums of products, worked out in
// the order written.
//
// Views take them from HomeFonts.sizes(zoom) and HomeFonts.cardSizes(zoom) with the zoom they are
// given; code outside the views takes current() at the shared zoom.

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <algorithm>
#include <optional>
#include <utility>

namespace torvane::home {

class HomeCardSizes {
    Q_GADGET
    QML_VALUE_TYPE(homeCardSizes)
    Q_PROPERTY(double zoom READ zoom CONSTANT)
    Q_PROPERTY(double text READ text CONSTANT)
    Q_PROPERTY(double textSides READ textSides CONSTANT)
    Q_PROPERTY(double textEnds READ textEnds CONSTANT)
    Q_PROPERTY(double textGap READ textGap CONSTANT)
    Q_PROPERTY(double width READ width CONSTANT)
    Q_PROPERTY(double padding READ padding CONSTANT)
    Q_PROPERTY(double spacing READ spacing CONSTANT)
    Q_PROPERTY(double corner READ corner CONSTANT)
    Q_PROPERTY(double rim READ rim CONSTANT)
    Q_PROPERTY(double dot READ dot CONSTANT)
    Q_PROPERTY(double maxHeight READ maxHeight CONSTANT)
    Q_PROPERTY(double minContent READ minContent CONSTANT)
    Q_PROPERTY(double maxWidth READ maxWidth CONSTANT)
    Q_PROPERTY(double contentAboveControls READ contentAboveControls CONSTANT)
    Q_PROPERTY(double maxSuggestion READ maxSuggestion CONSTANT)
    Q_PROPERTY(double controlTop READ controlTop CONSTANT)
    Q_PROPERTY(double controlRow READ controlRow CONSTANT)
    Q_PROPERTY(double controlsGap READ controlsGap CONSTANT)
    Q_PROPERTY(double dragArea READ dragArea CONSTANT)
    Q_PROPERTY(double contentTop READ contentTop CONSTANT)
    Q_PROPERTY(double button READ button CONSTANT)
    Q_PROPERTY(double buttonGap READ buttonGap CONSTANT)
    Q_PROPERTY(double buttonScale READ buttonScale CONSTANT)
    Q_PROPERTY(double bar READ bar CONSTANT)
    Q_PROPERTY(double barCorner READ barCorner CONSTANT)
    Q_PROPERTY(double barMeld READ barMeld CONSTANT)
    Q_PROPERTY(double barUnderChat READ barUnderChat CONSTANT)
    Q_PROPERTY(double barWidth READ barWidth CONSTANT)
    Q_PROPERTY(double footerHeight READ footerHeight CONSTANT)
    Q_PROPERTY(double footerInset READ footerInset CONSTANT)
    Q_PROPERTY(double footerGap READ footerGap CONSTANT)
    Q_PROPERTY(double footerBottom READ footerBottom CONSTANT)
    Q_PROPERTY(double optionSides READ optionSides CONSTANT)
    Q_PROPERTY(double optionEnds READ optionEnds CONSTANT)
    Q_PROPERTY(double optionRowEnds READ optionRowEnds CONSTANT)
    Q_PROPERTY(double optionChrome READ optionChrome CONSTANT)
    Q_PROPERTY(double fieldInset READ fieldInset CONSTANT)
    Q_PROPERTY(double fieldGap READ fieldGap CONSTANT)
    Q_PROPERTY(double replyGap READ replyGap CONSTANT)
    Q_PROPERTY(double consentGap READ consentGap CONSTANT)
    Q_PROPERTY(double minimize READ minimize CONSTANT)
    Q_PROPERTY(double minimizeBarWidth READ minimizeBarWidth CONSTANT)
    Q_PROPERTY(double minimizeBarHeight READ minimizeBarHeight CONSTANT)
    Q_PROPERTY(double minimizeColumn READ minimizeColumn CONSTANT)
    Q_PROPERTY(double minimizeInset READ minimizeInset CONSTANT)

public:
    HomeCardSizes() = default;
    explicit HomeCardSizes(double c)
        : c(c) {}
    double zoom() const { return c; }

    double text() const { return 323 * c; }
    double textSides() const { return 8.5 * c; }
    double textEnds() const { return 5.5 * c; }
    double textGap() const { return 3 * c; }
    double width() const { return text() + textSides() * 2; }
    double padding() const { return 3 * c; }
    double spacing() const { return 3 * c; }
    double corner() const { return 13 * c; }
    double rim() const { return 4 * c; }
    double dot() const { return 4 * c; }
    double maxHeight() const { return 336 * c; }
    double minContent() const { return 80 * c; }
    double maxWidth() const { return padding() * 2 + width(); }
    double contentAboveControls() const { return std::max(minContent(), maxHeight() - 120 * c); }
    double maxSuggestion() const {
        return std::max(minContent(), maxHeight() - footerHeight() - padding() - spacing() * 2);
    }
    double controlTop() const { return 5 * c; }
    double controlRow() const { return 18 * c; }
    double controlsGap() const { return 8 * c; }
    double dragArea() const { return 3.5 * c + (controlTop() + controlRow()); }
    double contentTop() const { return 4.5 * c + dragArea() - textEnds(); }
    double button() const { return 28 * c; }
    double buttonGap() const { return 2 * c; }
    double buttonScale() const { return 1.0625 * c; }
    double bar() const { return button() + 4 * c * 2; }
    double barCorner() const { return 20 * c; }
    double barMeld() const { return 16 * c; }
    double barUnderChat() const { return 29 * c; }
    double barWidth() const { return width() - optionEnds() * 2; }
    double footerHeight() const { return buttonScale() * 36 + optionEnds() * 2; }
    double footerInset() const { return 6 * c; }
    double footerGap() const { return 6 * c; }
    double footerBottom() const { return 2 * c; }
    double optionSides() const { return 10 * c; }
    double optionEnds() const { return 6 * c; }
    double optionRowEnds() const { return 8 * c; }
    double optionChrome() const { return (optionSides() + 4 * c) * 2; }
    double fieldInset() const { return 5 * c; }
    double fieldGap() const { return 8 * c; }
    double replyGap() const { return 4 * c; }
    double consentGap() const { return 2 * c; }
    double minimize() const { return 14 * c; }
    double minimizeBarWidth() const { return 8 * c; }
    double minimizeBarHeight() const { return 2.5 * c; }
    double minimizeColumn() const { return 24 * c; }
    double minimizeInset() const { return 4 * c; }
    // The card's height for a measured content and footer height.
    Q_INVOKABLE double height(double content, double footer) const {
        return padding() * 2 + (spacing() + (contentTop() + content) + footer);
    }
    // The width of a folded bar of `buttons` buttons: 4 at each end, the buttons and the gaps
    // between them.
    Q_INVOKABLE double foldedBar(int buttons) const {
        return 4 * c * 2 - buttonGap() + (buttonGap() + button()) * buttons;
    }

    // At the shared zoom: half as far from 1.
    static HomeCardSizes current();

private:
    double c = 1;
};

class HomeSizes {
    Q_GADGET
    QML_VALUE_TYPE(homeSizes)
    Q_PROPERTY(double zoom READ zoom CONSTANT)
    Q_PROPERTY(torvane::home::HomeCardSizes card READ card CONSTANT)
    Q_PROPERTY(double listLeast READ listLeast CONSTANT)
    Q_PROPERTY(double threadLeast READ threadLeast CONSTANT)
    Q_PROPERTY(double listSides READ listSides CONSTANT)
    Q_PROPERTY(double rowGap READ rowGap CONSTANT)
    Q_PROPERTY(double afterLastRow READ afterLastRow CONSTANT)
    Q_PROPERTY(double rowEstimate READ rowEstimate CONSTANT)
    Q_PROPERTY(double rowIcon READ rowIcon CONSTANT)
    Q_PROPERTY(double rowReach READ rowReach CONSTANT)
    Q_PROPERTY(double inactiveRow READ inactiveRow CONSTANT)
    Q_PROPERTY(double inactiveIcon READ inactiveIcon CONSTANT)
    Q_PROPERTY(double actionIcon READ actionIcon CONSTANT)
    Q_PROPERTY(double timeWidth READ timeWidth CONSTANT)
    Q_PROPERTY(double timeSpacing READ timeSpacing CONSTANT)
    Q_PROPERTY(double headingRow READ headingRow CONSTANT)
    Q_PROPERTY(double headingTop READ headingTop CONSTANT)
    Q_PROPERTY(double headingBottom READ headingBottom CONSTANT)
    Q_PROPERTY(double dayControl READ dayControl CONSTANT)
    Q_PROPERTY(double dayArrowsReach READ dayArrowsReach CONSTANT)
    Q_PROPERTY(double backToHomeReach READ backToHomeReach CONSTANT)
    Q_PROPERTY(double headerRow READ headerRow CONSTANT)
    Q_PROPERTY(double trafficLightDrop READ trafficLightDrop CONSTANT)
    Q_PROPERTY(double sidebarTop READ sidebarTop CONSTANT)
    Q_PROPERTY(double zoomGlassNudge READ zoomGlassNudge CONSTANT)
    Q_PROPERTY(double noticeBottom READ noticeBottom CONSTANT)
    Q_PROPERTY(double noticeGap READ noticeGap CONSTANT)
    Q_PROPERTY(double searchSides READ searchSides CONSTANT)
    Q_PROPERTY(double searchClear READ searchClear CONSTANT)
    Q_PROPERTY(double searchCorner READ searchCorner CONSTANT)
    Q_PROPERTY(double softButton READ softButton CONSTANT)
    Q_PROPERTY(double softButtonSides READ softButtonSides CONSTANT)
    Q_PROPERTY(double softButtonCorner READ softButtonCorner CONSTANT)
    Q_PROPERTY(double stopButton READ stopButton CONSTANT)
    Q_PROPERTY(double sidebarRow READ sidebarRow CONSTANT)
    Q_PROPERTY(double sidebarChatRow READ sidebarChatRow CONSTANT)
    Q_PROPERTY(double sidebarIcon READ sidebarIcon CONSTANT)
    Q_PROPERTY(double sidebarMark READ sidebarMark CONSTANT)
    Q_PROPERTY(double sidebarButton READ sidebarButton CONSTANT)
    Q_PROPERTY(double sidebarTextButton READ sidebarTextButton CONSTANT)
    Q_PROPERTY(double sidebarSortButton READ sidebarSortButton CONSTANT)
    Q_PROPERTY(double sidebarMoreWidth READ sidebarMoreWidth CONSTANT)
    Q_PROPERTY(double sidebarMoreHeight READ sidebarMoreHeight CONSTANT)
    Q_PROPERTY(double sidebarDisclosure READ sidebarDisclosure CONSTANT)
    Q_PROPERTY(double sidebarDisclosureHeight READ sidebarDisclosureHeight CONSTANT)
    Q_PROPERTY(double folderIcon READ folderIcon CONSTANT)
    Q_PROPERTY(double folderPill READ folderPill CONSTANT)
    Q_PROPERTY(double folderPillButton READ folderPillButton CONSTANT)
    Q_PROPERTY(double folderDescription READ folderDescription CONSTANT)
    Q_PROPERTY(double composerPadding READ composerPadding CONSTANT)
    Q_PROPERTY(double composerCorner READ composerCorner CONSTANT)
    Q_PROPERTY(double composerPlus READ composerPlus CONSTANT)
    Q_PROPERTY(double composerSend READ composerSend CONSTANT)
    Q_PROPERTY(double composerSendInset READ composerSendInset CONSTANT)
    Q_PROPERTY(double composerTextInset READ composerTextInset CONSTANT)
    Q_PROPERTY(double composerTextInsetAfterPlus READ composerTextInsetAfterPlus CONSTANT)
    Q_PROPERTY(double attachment READ attachment CONSTANT)
    Q_PROPERTY(double sentAttachment READ sentAttachment CONSTANT)
    Q_PROPERTY(double attachmentIcon READ attachmentIcon CONSTANT)
    Q_PROPERTY(double attachmentCorner READ attachmentCorner CONSTANT)
    Q_PROPERTY(double attachmentInset READ attachmentInset CONSTANT)
    Q_PROPERTY(double attachmentRemove READ attachmentRemove CONSTANT)
    Q_PROPERTY(double attachmentRemoveInset READ attachmentRemoveInset CONSTANT)
    Q_PROPERTY(double stepRow READ stepRow CONSTANT)
    Q_PROPERTY(double stepIcon READ stepIcon CONSTANT)
    Q_PROPERTY(double stepCircle READ stepCircle CONSTANT)
    Q_PROPERTY(double stepsShown READ stepsShown CONSTANT)
    Q_PROPERTY(double questionCircle READ questionCircle CONSTANT)

public:
    // Not scaled.
    static constexpr double headerTop = 8;

    HomeSizes() = default;
    explicit HomeSizes(double zoom)
        : zoom_(zoom) {}
    double zoom() const { return zoom_; }
    // The card metrics at this same zoom (inside an overlay the zoom is already the card's).
    HomeCardSizes card() const { return HomeCardSizes(zoom_); }
    Q_INVOKABLE double scaled(double value) const { return value * zoom_; }
    Q_INVOKABLE double unscaled(double value) const { return value / zoom_; }

    double listLeast() const { return 360 * zoom_; }
    double threadLeast() const { return 300 * zoom_; }
    double listSides() const { return 32 * zoom_; }
    double rowGap() const { return 17 * zoom_; }
    double afterLastRow() const { return 25 * zoom_; }
    double rowEstimate() const { return 56 * zoom_; }
    double rowIcon() const { return 20 * zoom_; }
    double rowReach() const { return 8 * zoom_; }
    double inactiveRow() const { return 24 * zoom_; }
    double inactiveIcon() const { return 28 * zoom_; }
    double actionIcon() const { return 18 * zoom_; }
    double timeWidth() const { return 57 * zoom_; }
    double timeSpacing() const { return 20 * zoom_; }
    double headingRow() const { return 28 * zoom_; }
    double headingTop() const { return 12 * zoom_; }
    double headingBottom() const { return 14 * zoom_; }
    double dayControl() const { return 26 * zoom_; }
    double dayArrowsReach() const { return 8.75 * zoom_; }
    double backToHomeReach() const { return 8 * zoom_; }
    double headerRow() const { return 36 * zoom_; }
    // Drop of the window's title-bar buttons: half the growth of the header row.
    double trafficLightDrop() const { return (36 * zoom_ - 36) * 0.5; }
    // Top inset of the sidebar: the header row, headerTop and 13.
    double sidebarTop() const { return 13 * zoom_ + (36 * zoom_ + headerTop); }
    double zoomGlassNudge() const { return 2 * zoom_; }
    double noticeBottom() const { return 10 * zoom_; }
    double noticeGap() const { return 8 * zoom_; }
    double searchSides() const { return 14 * zoom_; }
    double searchClear() const { return 22 * zoom_; }
    double searchCorner() const { return 20 * zoom_; }
    double softButton() const { return 36 * zoom_; }
    double softButtonSides() const { return 12 * zoom_; }
    double softButtonCorner() const { return 12 * zoom_; }
    double stopButton() const { return 18 * zoom_; }
    double sidebarRow() const { return 28 * zoom_; }
    double sidebarChatRow() const { return 24 * zoom_; }
    double sidebarIcon() const { return 14 * zoom_; }
    double sidebarMark() const { return 13 * zoom_; }
    double sidebarButton() const { return 20 * zoom_; }
    double sidebarTextButton() const { return 22 * zoom_; }
    double sidebarSortButton() const { return 24 * zoom_; }
    double sidebarMoreWidth() const { return 22 * zoom_; }
    double sidebarMoreHeight() const { return 20 * zoom_; }
    double sidebarDisclosure() const { return 10 * zoom_; }
    double sidebarDisclosureHeight() const { return 18 * zoom_; }
    double folderIcon() const { return 13 * zoom_; }
    double folderPill() const { return 18 * zoom_; }
    double folderPillButton() const { return 14 * zoom_; }
    double folderDescription() const { return 280 * zoom_; }
    double composerPadding() const { return 10 * zoom_; }
    double composerCorner() const { return 20 * zoom_; }
    double composerPlus() const { return 36 * zoom_; }
    double composerSend() const { return 28 * zoom_; }
    double composerSendInset() const { return 4 * zoom_; }
    double composerTextInset() const { return 14 * zoom_; }
    double composerTextInsetAfterPlus() const { return 4 * zoom_; }
    double attachment() const { return 56 * zoom_; }
    double sentAttachment() const { return 72 * zoom_; }
    double attachmentIcon() const { return 32 * zoom_; }
    double attachmentCorner() const { return 12 * zoom_; }
    // Attachment inset.
    double attachmentInset() const { return 20 * zoom_ - 12 * zoom_; }
    double attachmentRemove() const { return 16 * zoom_; }
    // Inset of the remove button.
    double attachmentRemoveInset() const { return 12 * zoom_ - (16 * zoom_) * 0.5; }
    double stepRow() const { return 18 * zoom_; }
    double stepIcon() const { return 16 * zoom_; }
    double stepCircle() const { return 12 * zoom_; }
    double stepsShown() const { return 210 * zoom_; }
    double questionCircle() const { return 14 * zoom_; }

    // How far the zoom badge over a pane that covers the log rises above its place, 10 × zoom
    // above the pane's bottom: when the pane's footer row (given as its span measured up from
    // the pane's bottom, while it is on screen) comes within twice that distance and the
    // badge's height, the badge rises by the row's top, so that it sits as far above the row.
    using Span = std::pair<double, double>;
    double aloneBadgeLift(const std::optional<Span>& footer, double badgeHeight) const {
        return footer && footer->first < 2 * noticeBottom() + badgeHeight ? footer->second : 0;
    }
    // The same for a list's footer span as QML reads it ({lower, upper}, or null).
    Q_INVOKABLE double aloneBadgeLift(const QVariant& footer, double badgeHeight) const;

    // At the shared zoom.
    static HomeSizes current();

private:
    double zoom_ = 1;
};

} // namespace torvane::home
