# The Home log: its rows and headings, the rules of its cards, the list model the log view binds,
# the day picker's calendar, the message tools and the log's QML views, all in torvane_home and
# its module Torvane.Home.
target_sources(torvane_home PRIVATE
    HomeLogRules.h HomeLogRules.cpp
    HomeLogRow.h HomeLogRow.cpp
    HomeLogEntries.h HomeLogEntries.cpp
    HomeLogLayout.h HomeLogLayout.cpp
    HomeLogCalendar.h HomeLogCalendar.cpp
    HomeLogTools.h HomeLogTools.cpp
    HomeLogDismissals.h HomeLogDismissals.cpp
    HomeLogListModel.h HomeLogListModel.cpp
    HomeLog.h HomeLog.cpp
    HomeMessageActionsModel.h HomeMessageActionsModel.cpp
)
target_link_libraries(torvane_home PUBLIC torvane_home_folders)
qt_target_qml_sources(torvane_home QML_FILES
    HomeLogView.qml
    HomeLogEntryView.qml
    HomeLogHeading.qml
    HomeLogHeadingLabel.qml
    HomeLogDayPicker.qml
    HomeLogCalendar.qml
    HomeLogCard.qml
    HomeLogActionIcon.qml
    HomeLogActionIcons.qml
    HomeLogComposer.qml
    HomeLogRightNowRow.qml
    HomeLogSuggestionStatus.qml
    HomeMessageActions.qml
)
