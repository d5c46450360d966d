// The peer app of the real-desktop tests and benchmarks: a small Qt Widgets window whose
// controls the tests read through the accessibility bus, act on, and check through its own
// tree. It shows buttons, a text field, a password field, a check box, a spin box, a slider,
// a multi-line text area, a long list, a document with headings and links, and a menu bar;
// one button opens a second window.
//
// Options:
//   --rows N        rows of the list (default 1000)
//   --extra N       check boxes in a grid below the list (default 0), to size the window's tree
//   --size WxH      the window's size (default 900x700)
//   --title TEXT    the main window's title (default "Torvane Test App")
//   --fill #RRGGBB  show a plain window of one colour instead (for capture tests)
//   --pos X,Y       where to place the window
//   --mute-control button|menu   a call's mute control: a "Mute" button beside the others, or
//                   a "Mute" item in a "Call" menu; "mute on" and "mute off" (below) turn its
//                   label to "Unmute" and back, as a call app shows the user muted
//
// Lines on standard input change the app the way a user would, so a test can change it
// without going through the layer it tests:
//   count N          sets the counter label to "Count: N"
//   name TEXT        sets the text field
//   focus-name       gives the text field the keyboard focus of its window
//   remove-extra     removes the button "Extra"
//   open-details     opens and activates the second window
//   close-details    closes it
//   mute on|off      the mute control reads "Unmute" (muted) or "Mute"
//   raise            raises and activates the main window
//   title TEXT       sets the main window's title (an unread count, a saved document)
//   quit             quits
// The app answers each line with "ok <line>" once it is done, and prints "pressed <button>"
// when a button runs its handler, so a test can tell an action that ran from one that only
// answered success, and "menu New" when its File menu's New runs (shortcut Ctrl+N, which
// only pressing the menu item runs). It prints "key <combination>" (as Qt writes it:
// "Ctrl+Shift+A") for every key press that holds Ctrl, Alt or Meta or that types no text, whichever
// of its windows has it, and "right press" and "right release" (and "left press", "left release")
// for every press and release of the right (left) mouse button that reaches one of its windows,
// so a test can tell a click that an app got from one that was taken before it.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

struct Options {
    int rows = 1000;
    int extra = 0;
    QSize size{900, 700};
    QString title = QStringLiteral("Torvane Test App");
    QString fill;
    std::optional<QPoint> pos;
    QString muteControl;
};

Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i + 1 < args.size(); ++i) {
        const auto& key = args[i];
        const auto& value = args[i + 1];
        if (key == "--rows") {
            o.rows = value.toInt();
        } else if (key == "--extra") {
            o.extra = value.toInt();
        } else if (key == "--size") {
            auto parts = value.split('x');
            if (parts.size() == 2) {
                o.size = QSize(parts[0].toInt(), parts[1].toInt());
            }
        } else if (key == "--title") {
            o.title = value;
        } else if (key == "--fill") {
            o.fill = value;
        } else if (key == "--mute-control") {
            o.muteControl = value;
        } else if (key == "--pos") {
            auto parts = value.split(',');
            if (parts.size() == 2) {
                o.pos = QPoint(parts[0].toInt(), parts[1].toInt());
            }
        } else {
            continue;
        }
        ++i;
    }
    return o;
}

void say(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

QPushButton* button(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    QObject::connect(b, &QPushButton::clicked, [title] { say("pressed " + title); });
    return b;
}

// Reports key combinations and the presses and releases of the left and right buttons as the
// app receives them.
class KeyReporter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each press reaches the filter once for its window and once per widget on the way;
        // only the window's copy is reported.
        if ((event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::MouseButtonRelease) &&
            watched->isWindowType()) {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            const bool press = event->type() == QEvent::MouseButtonPress;
            if (button == Qt::RightButton) {
                say(press ? "right press" : "right release");
            } else if (button == Qt::LeftButton) {
                say(press ? "left press" : "left release");
            }
        }
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            bool modified =
                key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            bool typesText = !key->text().isEmpty() && key->text().at(0).isPrint();
            if (!key->isAutoRepeat() && (modified || !typesText) && !isModifierKey(key->key())) {
                say("key " + QKeySequence(key->keyCombination()).toString());
            }
        }
        return false;
    }

private:
    static bool isModifierKey(int key) {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
               key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
    }
};

class TestWindow : public QMainWindow {
public:
    explicit TestWindow(const Options& o) {
        setWindowTitle(o.title);
        resize(o.size);
        auto* file = menuBar()->addMenu(QStringLiteral("File"));
        // Its shortcut shows on the accessibility bus, but no key press reaches it (it belongs
        // to the menu, which never has the keyboard focus): only pressing the item runs it.
        auto* newFile = file->addAction(QStringLiteral("New"), [] { say("menu New"); });
        newFile->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
        newFile->setShortcutContext(Qt::WidgetShortcut);
        file->addAction(QStringLiteral("Open"));
        file->addAction(QStringLiteral("Quit"), qApp, &QApplication::quit);
        auto* edit = menuBar()->addMenu(QStringLiteral("Edit"));
        edit->addAction(QStringLiteral("Undo"));
        edit->addAction(QStringLiteral("Copy"));
        if (o.muteControl == QLatin1String("menu")) {
            auto* call = menuBar()->addMenu(QStringLiteral("Call"));
            call->addAction(QStringLiteral("Leave"));
            muteItem_ = call->addAction(QStringLiteral("Mute"));
        }

        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        auto* buttons = new QHBoxLayout;
        auto* increment = button(QStringLiteral("Increment"), central);
        connect(increment, &QPushButton::clicked, this, [this] { setCount(count_ + 1); });
        buttons->addWidget(increment);
        auto* details = button(QStringLiteral("Open Details"), central);
        connect(details, &QPushButton::clicked, this, [this] { openDetails(); });
        buttons->addWidget(details);
        extra_ = button(QStringLiteral("Extra"), central);
        buttons->addWidget(extra_);
        if (o.muteControl == QLatin1String("button")) {
            muteButton_ = button(QStringLiteral("Mute"), central);
            buttons->addWidget(muteButton_);
        }
        layout->addLayout(buttons);

        countLabel_ = new QLabel(central);
        setCount(0);
        layout->addWidget(countLabel_);

        name_ = new QLineEdit(central);
        name_->setAccessibleName(QStringLiteral("Name"));
        name_->setPlaceholderText(QStringLiteral("Your name"));
        name_->setText(QStringLiteral("Ada"));
        layout->addWidget(name_);

        auto* password = new QLineEdit(central);
        password->setAccessibleName(QStringLiteral("Password"));
        password->setEchoMode(QLineEdit::Password);
        password->setText(QStringLiteral("hunter2-secret"));
        layout->addWidget(password);

        auto* subscribe = new QCheckBox(QStringLiteral("Subscribe"), central);
        subscribe->setChecked(true);
        layout->addWidget(subscribe);

        auto* copies = new QSpinBox(central);
        copies->setAccessibleName(QStringLiteral("Copies"));
        copies->setValue(3);
        layout->addWidget(copies);

        auto* volume = new QSlider(Qt::Horizontal, central);
        volume->setAccessibleName(QStringLiteral("Volume"));
        volume->setRange(0, 100);
        volume->setValue(30);
        layout->addWidget(volume);

        auto* notes = new QPlainTextEdit(central);
        notes->setAccessibleName(QStringLiteral("Notes"));
        notes->setPlainText(QStringLiteral("alpha beta\ngamma beta"));
        notes->setFixedHeight(70);
        layout->addWidget(notes);

        auto* list = new QListWidget(central);
        list->setAccessibleName(QStringLiteral("Rows"));
        for (int i = 1; i <= o.rows; ++i) {
            list->addItem(QStringLiteral("Row %1").arg(i));
        }
        layout->addWidget(list, 1);

        auto* document = new QTextBrowser(central);
        document->setAccessibleName(QStringLiteral("Document"));
        document->setOpenLinks(false);
        document->setHtml(QStringLiteral(
            "<h1>Release notes</h1><p>The desktop backends read real windows.</p>"
            "<h2>Links</h2><p><a href=\"https://example.org/guide\">Read the guide</a></p>"));
        layout->addWidget(document, 1);

        if (o.extra > 0) {
            auto* grid = new QGridLayout;
            const int columns = 10;
            for (int i = 0; i < o.extra; ++i) {
                grid->addWidget(new QCheckBox(QStringLiteral("Option %1").arg(i + 1), central),
                                i / columns, i % columns);
            }
            layout->addLayout(grid);
        }
        setCentralWidget(central);
    }

    void setCount(int n) {
        count_ = n;
        countLabel_->setText(QStringLiteral("Count: %1").arg(n));
    }
    void setName(const QString& text) { name_->setText(text); }
    void focusName() { name_->setFocus(Qt::OtherFocusReason); }
    void removeExtra() { delete extra_.data(); }
    void setMuted(bool muted) {
        const auto label = muted ? QStringLiteral("Unmute") : QStringLiteral("Mute");
        if (muteButton_) {
            muteButton_->setText(label);
        }
        if (muteItem_) {
            muteItem_->setText(label);
        }
    }

    void openDetails() {
        if (!details_) {
            details_ = new QWidget;
            details_->setAttribute(Qt::WA_DeleteOnClose);
            details_->setWindowTitle(QStringLiteral("Details"));
            auto* layout = new QVBoxLayout(details_);
            layout->addWidget(new QLabel(QStringLiteral("Shown on request"), details_));
            layout->addWidget(button(QStringLiteral("Close"), details_));
            details_->resize(400, 300);
            details_->move(geometry().topLeft() + QPoint(60, 60));
        }
        details_->show();
        details_->raise();
        details_->activateWindow();
    }
    void closeDetails() {
        if (details_) {
            details_->close();
        }
    }

private:
    int count_ = 0;
    QLabel* countLabel_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPointer<QPushButton> extra_;
    QPointer<QWidget> details_;
    QPointer<QPushButton> muteButton_;
    QAction* muteItem_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    // The app must register on the accessibility bus whatever the desktop's settings say.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("torvane-test-app"));
    auto options = parse(app.arguments());
    KeyReporter keys;
    app.installEventFilter(&keys);
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<QWidget> plain;
    QWidget* shown;
    if (options.fill.isEmpty()) {
        window = std::make_unique<TestWindow>(options);
        shown = window.get();
    } else {
        plain = std::make_unique<QWidget>();
        plain->setWindowTitle(options.title);
        plain->resize(options.size);
        plain->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(options.fill));
        plain->setPalette(palette);
        shown = plain.get();
    }
    if (options.pos) {
        shown->move(*options.pos);
    }
    shown->show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, shown, [&] {
        char buffer[4096];
        auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, std::size_t(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            auto line = QString::fromStdString(pending.substr(0, end));
            pending.erase(0, end + 1);
            auto command = line.section(' ', 0, 0);
            auto argument = line.section(' ', 1);
            if (command == "count" && window) {
                window->setCount(argument.toInt());
            } else if (command == "name" && window) {
                window->setName(argument);
            } else if (command == "focus-name" && window) {
                window->focusName();
            } else if (command == "remove-extra" && window) {
                window->removeExtra();
            } else if (command == "open-details" && window) {
                window->openDetails();
            } else if (command == "close-details" && window) {
                window->closeDetails();
            } else if (command == "title") {
                shown->setWindowTitle(argument);
            } else if (command == "mute" && window) {
                window->setMuted(argument == QLatin1String("on"));
            } else if (command == "raise") {
                shown->raise();
                shown->activateWindow();
            } else if (command == "quit") {
                app.quit();
            } else {
                say("unknown " + line);
                continue;
            }
            say("ok " + line);
        }
    });
    return app.exec();
}
