# The shared interface kit of the message module: the transcript list with its scroll control and
# arrival animation, the app's one theme with its icons and fonts, the message toolbar icons and
# tooltips, the inline error, the window and cursor helpers, the disclosure row, animated layers,
# the hover terms text, the share link field and the product marks. Included by this folder's
# CMakeLists.txt, which builds the module from these lists.
list(APPEND torvane_messages_sources
    MessageListLayout.h MessageListLayout.cpp
    MessageListScroll.h MessageListScroll.cpp
    MessageCellState.h MessageCellState.cpp
    MessageListView.h MessageListView.cpp
    PortalSetting.h PortalSetting.cpp
    MotionPreference.h MotionPreference.cpp
    Theme.h Theme.cpp
    WidgetPalette.h WidgetPalette.cpp
    AppIcons.h AppIcons.cpp
    SymbolImage.h SymbolImage.cpp
    ProductMarks.h ProductMarks.cpp
    KitText.h KitText.cpp
    CenteredFlow.h CenteredFlow.cpp
)
list(APPEND torvane_messages_resources
    icons/arrow-up-right.svg
    icons/link.svg
    icons/exclamationmark-circle.svg
    icons/circle.svg
    icons/circle-fill.svg
    icons/exclamationmark-bubble.svg
    icons/line-3-horizontal-decrease.svg
    icons/hand-thumbsup.svg
    icons/hand-thumbsup-fill.svg
    icons/hand-thumbsdown.svg
    icons/hand-thumbsdown-fill.svg
    icons/xmark-circle.svg
    icons/lock-shield.svg
    icons/gift-fill.svg
    icons/folder-fill.svg
    icons/bubble-left.svg
    icons/chevron-up-chevron-down.svg
    icons/waveform-circle.svg
    icons/waveform-circle-fill.svg
)
list(APPEND torvane_messages_qml
    MessageList.qml
    MessageTooltip.qml
    MessageTooltipPresenter.qml
    MessageHoverTracking.qml
    MessageToolbarIcon.qml
    MessageToolbarButton.qml
    MessageToolbar.qml
    LinkButton.qml
    InlineError.qml
    DisclosureRow.qml
    AnimatedLayers.qml
    HoverTermsText.qml
    ShareLinkField.qml
    WindowDragArea.qml
    GrabCursorArea.qml
    HomeToolbarButton.qml
    AppSurface.qml
    AppAlert.qml
    TorvaneFace.qml
    TorvaneLock.qml
    MorningBriefMark.qml
)
list(APPEND torvane_messages_qml_singletons)
list(APPEND torvane_messages_libs Qt6::DBus Qt6::Widgets)
