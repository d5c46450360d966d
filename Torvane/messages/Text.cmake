# Message text of the message module: Markdown rendering (cmark-gfm) into styled text, the
# documents the views lay it into, message text with its selection across messages, the
# clipboard and the plain text editor. Included by this folder's CMakeLists.txt,
# which builds the module from these lists.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TORVANE_MESSAGES_CMARK REQUIRED IMPORTED_TARGET libcmark-gfm)

list(APPEND torvane_messages_sources
    StyledText.h StyledText.cpp
    MarkdownRuns.h MarkdownRuns.cpp
    MarkdownText.h MarkdownText.cpp
    MessageDocument.h MessageDocument.cpp
    StyledTextEncoding.h StyledTextEncoding.cpp
    MessageClipboard.h MessageClipboard.cpp
    MessageTextAccessible.h MessageTextAccessible.cpp
    MessageTextView.h MessageTextView.cpp
    TextSelectionGroup.h TextSelectionGroup.cpp
    SystemFonts.h SystemFonts.cpp
)
list(APPEND torvane_messages_qml
    SelectableText.qml
    SelectableTextMenu.qml
    LinkConfirmation.qml
    PlainTextEditor.qml
)
list(APPEND torvane_messages_libs torvane_timestamp torvane_workspace)
list(APPEND torvane_messages_private_libs PkgConfig::TORVANE_MESSAGES_CMARK)
