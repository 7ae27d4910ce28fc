#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>

class QMessageBox;
class QWidget;
class SpeechEngine;

// "Something went wrong": the speech engine's last error, shown over the main
// window (or over the sheet in front of it) while there is one. Its "OK", and
// any other way of closing it, clear the error.
class ErrorAlert : public QObject {
    Q_OBJECT
public:
    // `parentFor` names the window the alert goes over (the sheet when one is open).
    ErrorAlert(SpeechEngine* engine, QWidget* window, std::function<QWidget*()> parentFor);

    QMessageBox* box() const { return m_box; }

    // Shows, updates or closes the alert as the engine's error says.
    void update();

private:
    SpeechEngine* m_engine;
    QWidget* m_window;
    std::function<QWidget*()> m_parentFor;
    QPointer<QMessageBox> m_box;
    bool m_closing = false;
};
