# The Home's dock page: the rail's items as the log's rows under a heading that counts them, in
# the Home window's timeline while the Home shows the dock.
target_sources(torvane_home_peek PRIVATE HomeDockPage.h HomeDockPage.cpp)
qt_target_qml_sources(torvane_home_peek QML_FILES
    HomeDockView.qml
    HomeDockHeading.qml
)
target_link_libraries(torvane_home_peek PUBLIC torvane_messages)
