# The Home log: its rows and headings, the rules of its cards, the list model the log view binds,
# the day picker's calendar, the message tools and the log's QML views, all in torvane_home and
# its module Torvane.Home.
target_sources(torvane_home PRIVATE
    log/HomeLogRules.h log/HomeLogRules.cpp
    log/HomeLogRow.h log/HomeLogRow.cpp
    log/HomeLogEntries.h log/HomeLogEntries.cpp
    log/HomeLogLayout.h log/HomeLogLayout.cpp
    log/HomeLogCalendar.h log/HomeLogCalendar.cpp
    log/HomeLogTools.h log/HomeLogTools.cpp
    log/HomeLogDismissals.h log/HomeLogDismissals.cpp
    log/HomeLogListModel.h log/HomeLogListModel.cpp
    log/HomeLogTint.h log/HomeLogTint.cpp
    log/HomeLog.h log/HomeLog.cpp
    log/HomeLogCardIcons.h log/HomeLogCardIcons.cpp
    log/HomeLogDeletion.h log/HomeLogDeletion.cpp
    log/HomeMessageActionsModel.h log/HomeMessageActionsModel.cpp
)
target_link_libraries(torvane_home PUBLIC torvane_home_folders)
qt_target_qml_sources(torvane_home QML_FILES
    log/HomeLogView.qml
    log/HomeLogEntryView.qml
    log/HomeLogHeading.qml
    log/HomeLogHeadingLabel.qml
    log/HomeLogHeadingIcon.qml
    log/HomeLogDayPicker.qml
    log/HomeLogCalendar.qml
    log/HomeLogCard.qml
    log/HomeLogDeleteQuestion.qml
    log/HomeLogActionIcon.qml
    log/HomeLogActionIcons.qml
    log/HomeActionMenu.qml
    log/HomeLogComposer.qml
    log/HomeLogRightNowRow.qml
    log/HomeLogSuggestionStatus.qml
    log/HomeMessageActions.qml
)
