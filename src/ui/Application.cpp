#include "Application.h"

#include "Errors.h"

#include <QMessageBox>

#include <new>

const char* const ProgramTitle = "Strumlet " STRUMLET_VERSION;

void TApplication::Dispatch(const std::function<void()>& handler) const
{
    try {
        handler();
    } catch (const std::bad_alloc&) {
        // The commands that can run out of memory say what they were doing; this is the rest.
        ShowException(Exception("Not enough memory to finish the command"));
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

QString TApplication::ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar('.'))
        return message + '.';
    return message;
}

void TApplication::ShowException(const std::exception& error) const
{
    QMessageBox box(QMessageBox::Critical, Title, ErrorBoxText(QString::fromUtf8(error.what())),
        QMessageBox::Ok, MainForm);
    box.exec();
}

TApplication& Application()
{
    static TApplication application;
    return application;
}
