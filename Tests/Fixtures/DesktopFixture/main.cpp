// The desktop tests' fixture application: one window, "Fixture Form", whose widgets the accessibility
// layer reads over AT-SPI.
//
//   DesktopFixture [--labels N]
//
// The window holds a label, a line edit named "Address" with an https address, a password field, a
// three-line text, a widget whose accessible role is a web document and, on request, N more labels
// in a scrolled grid. Once the window is shown and active the program prints "ready" on standard
// output. It then obeys one command per line on standard input and answers each with "ok":
//
//   title <text>                 retitles the window
//   address <text>               puts the text in the address field
//   focus address|password|text  moves the keyboard focus
//   activate                     activates the window and answers once it is active (as "ready"
//                                does: "ok", or "inactive" after five seconds)
//   lines <N>                    fills the text with N lines of a terminal's scrollback
//   hide                         hides the window
//   quit                         ends the program (so does the end of standard input)
//
// There is no window manager: the window activates itself.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* webAreaName = "fixture-web-area";

// The web document: a plain widget that presents itself with the accessible role of a web page.
QAccessibleInterface* webAreaFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->objectName() == QLatin1String(webAreaName))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::WebDocument);
    return nullptr;
}

void say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int labelCount(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--labels") == 0) return std::max(0, std::atoi(argv[i + 1]));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // After the application: the factory installed last is asked first, before the widgets' own.
    QAccessible::installFactory(webAreaFactory);
    const int labels = labelCount(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Fixture Form"));
    window.move(40, 30);
    window.resize(900, labels > 0 ? 900 : 420);
    auto* layout = new QVBoxLayout(&window);

    auto* label = new QLabel(QStringLiteral("Fixture label"));
    layout->addWidget(label);

    auto* address = new QLineEdit(QStringLiteral("https://example.com/form?step=1"));
    address->setAccessibleName(QStringLiteral("Address"));
    layout->addWidget(address);

    auto* password = new QLineEdit(QStringLiteral("correct horse battery staple"));
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password"));
    layout->addWidget(password);

    auto* text = new QPlainTextEdit(QString::fromUtf8("First line of the notes\nSecond line \xF0\x9F\x98\x80 of the notes\nThird line"));
    text->setAccessibleName(QStringLiteral("Notes"));
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setMinimumHeight(90);
    layout->addWidget(text);

    auto* web = new QWidget;
    web->setObjectName(QLatin1String(webAreaName));
    web->setAccessibleName(QStringLiteral("Fixture page"));
    web->setMinimumSize(200, 40);
    layout->addWidget(web);

    if (labels > 0) {
        auto* scroll = new QScrollArea;
        auto* grid = new QWidget;
        grid->setAccessibleName(QStringLiteral("Labels"));
        auto* gridLayout = new QGridLayout(grid);
        gridLayout->setSpacing(1);
        const int columns = 20;
        for (int i = 0; i < labels; ++i)
            gridLayout->addWidget(new QLabel(QStringLiteral("L%1").arg(i)), i / columns, i % columns);
        scroll->setWidget(grid);
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll, 1);
    }

    window.show();
    window.activateWindow();
    window.raise();

    // Ready once the window is active, or after five seconds in any case, so that the harness's
    // bounded wait ends with a diagnosis instead of a silent timeout.
    auto* readiness = new QTimer(&app);
    int polls = 0;
    QObject::connect(readiness, &QTimer::timeout, [&] {
        ++polls;
        if (window.isActiveWindow()) {
            readiness->stop();
            say("ready");
        } else if (polls >= 250) {
            readiness->stop();
            say("ready inactive");
        } else if (polls % 25 == 0) {
            window.activateWindow();
        }
    });
    readiness->start(20);

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[1024];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const QString line = QString::fromUtf8(pending.data(), static_cast<qsizetype>(end));
            pending.erase(0, end + 1);
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString argument = line.section(QLatin1Char(' '), 1);
            if (command == QLatin1String("activate")) {
                // Another program's window may have held the keyboard (a panel shown and closed
                // leaves it nowhere, with no window manager to hand it back).
                window.activateWindow();
                window.raise();
                auto* activation = new QTimer(&app);
                auto tries = std::make_shared<int>(0);
                QObject::connect(activation, &QTimer::timeout, [&window, activation, tries] {
                    if (window.isActiveWindow() || ++*tries >= 250) {
                        activation->stop();
                        activation->deleteLater();
                        say(window.isActiveWindow() ? "ok" : "inactive");
                    } else if (*tries % 25 == 0) {
                        window.activateWindow();
                    }
                });
                activation->start(20);
                continue;
            } else if (command == QLatin1String("title")) {
                window.setWindowTitle(argument);
            } else if (command == QLatin1String("address")) {
                address->setText(argument);
            } else if (command == QLatin1String("focus")) {
                QWidget* target = argument == QLatin1String("password") ? static_cast<QWidget*>(password)
                                  : argument == QLatin1String("text")   ? static_cast<QWidget*>(text)
                                                                        : static_cast<QWidget*>(address);
                target->setFocus(Qt::OtherFocusReason);
            } else if (command == QLatin1String("lines")) {
                QString scrollback;
                const int count = std::max(0, argument.toInt());
                for (int i = 0; i < count; ++i)
                    scrollback += QStringLiteral("user@host:~/src$ ls -la build/out/%1.o  # %2 bytes, ok\n")
                                      .arg(i, 5, 10, QLatin1Char('0'))
                                      .arg(i * 37);
                text->setPlainText(scrollback);
            } else if (command == QLatin1String("hide")) {
                window.hide();
            } else if (command == QLatin1String("quit")) {
                say("ok");
                app.quit();
                return;
            } else {
                say("unknown command");
                continue;
            }
            QCoreApplication::processEvents();
            say("ok");
        }
    });

    return app.exec();
}
