/*
 * Turns a photo view's picture a quarter turn through RotateBitmap90. TRotationFeedback is a scope
 * guard: its constructor shows the bar at 0 and the wait cursor, the progress callback moves the
 * bar, and its destructor fills and hides the bar and restores the cursor. Because it is a guard,
 * this cleanup runs whether the turn returns or throws. On out of memory the message is shown and
 * the original picture is returned.
 */
#include "PreviewRotation.h"

#include "app/Errors.h"
#include "app/Prompts.h"
#include "imaging/UBitmapFunctions.h"

#include <QCursor>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

namespace {

// Shows the bar and the hourglass for the time of one turn and puts both back however the
// turn ends.
class TRotationFeedback {
public:
    TRotationFeedback(QProgressBar *bar, QWidget *area) : m_bar(bar), m_area(area)
    {
        if (m_area) {
            // WA_SetCursor tells whether the area had a cursor of its own. Without one, the
            // destructor unsets the cursor so the area goes back to inheriting it.
            m_hadCursor = m_area->testAttribute(Qt::WA_SetCursor);
            m_cursor = m_area->cursor();
            m_area->setCursor(Qt::WaitCursor);
        }
        if (m_bar) {
            m_bar->setRange(0, 100);
            m_bar->show();
            m_bar->raise();
            m_bar->setValue(0);
            // The bar is repainted at once because the turn runs without returning to the event
            // loop.
            m_bar->repaint();
        }
    }

    ~TRotationFeedback()
    {
        if (m_bar) {
            m_bar->setValue(m_bar->maximum());
            m_bar->hide();
        }
        if (m_area) {
            if (m_hadCursor)
                m_area->setCursor(m_cursor);
            else
                m_area->unsetCursor();
        }
    }

    TRotationFeedback(const TRotationFeedback &) = delete;
    TRotationFeedback &operator=(const TRotationFeedback &) = delete;

    void progress(int percent)
    {
        if (m_bar)
            m_bar->setValue(percent);
    }

private:
    // The guarded pointers become null if a widget is deleted during the turn, so the destructor
    // skips it.
    QPointer<QProgressBar> m_bar;
    QPointer<QWidget> m_area;
    bool m_hadCursor = false;
    QCursor m_cursor;
};

} // namespace

QImage RotatePreview(const QImage &picture, bool clockwise, QProgressBar *progressBar, QWidget *imageArea)
{
    QImage turned;
    try {
        // The guard lives inside the try block, so bar and cursor are restored before the catch
        // shows the message.
        TRotationFeedback feedback(progressBar, imageArea);
        RotateBitmap90(picture, turned, clockwise, [&feedback](int percent) { feedback.progress(percent); });
    } catch (const EOutOfMemory &e) {
        TMessageBox::error(imageArea ? imageArea->window() : nullptr,
                           QStringLiteral("De foto kan niet gedraaid worden.\r") + e.message());
        return picture;
    }
    return turned;
}
