#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Files dropped on the window: a file dragged anywhere over the window, a text box included, is
// taken and opened; dropped text still goes into a text box as a paste.
class TFileDrops : public QObject
{
public:
    // Watches window and the given text box's viewport; open runs, through the application's
    // dispatch, for each dropped file.
    TFileDrops(QWidget& window, QWidget& textViewport, std::function<void(const QString&)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> Open;
};
