#pragma once

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QDialog;
class QPrinter;
class QWidget;

namespace skyloom {

// Prints a PDF file on a local printer: settings copied from the defaults, zero margins, every page scaled to fit
// the paper and centred on it, no automatic rotation. The print dialog lets the user pick the printer, the pages
// and the copies, or cancel.
//
// A page is rendered for the paper it lands on, not at its own size: a file may state pages of up to 200 inches a
// side, which at print density would take gigabytes. Each page's image is at most the printer's resolution, no finer
// than kMostDotsPerInch, and never more than kMostImagePixels, so memory and time follow the paper and the number
// of pages, never the sizes the file states.
//
// The dialog opens window-modal over the caller's window, and stays over the window that takes its place on a
// reconnect; it answers later, when the job may have gone (the session ended, the user discarded it), so the answer
// first asks whether it still stands. One dialog is open at a time. When
// it closes, the keyboard goes back where it was when the dialog opened, while that window is still shown. The dialog
// runs loops of its own (its Printer Properties window, its questions), so it is opened and let go by StockDialog.
//
// Threads: print is called on the main thread, which opens the dialog; the pages are rendered and sent to the
// printer, which may take its time, on a thread of the waiting pool, never of Qt's global pool, whose threads the
// main thread's painting waits for; done is called back on the main thread. Until its pages are sent the job is one of
// PrintJobsUnderWay. When the client quits meanwhile, the job goes on for kFinishingTimeAtQuit and then gives up (the
// printer gets nothing of it); done is never called once the quit has begun, and whatever it holds is let go on the
// worker.
class PdfFilePrinter {
public:
    // failed: the printer could not be opened. pageNotRendered: a page of the chosen range could not be loaded or
    // rendered; a page found broken before printing starts sends nothing to the printer. withdrawn: the job went
    // away while the dialog was open, or another dialog was open already.
    enum class Result { printed, cancelled, notPdf, failed, pageNotRendered, withdrawn };

    // Opens the dialog for the prepared printer over parent and calls answer once, true when the user chose to print.
    // Gives the dialog while it is open, null when it answered at once.
    using PrintDialog = std::function<QPointer<QDialog>(QWidget* parent, const std::shared_ptr<QPrinter>& printer,
                                                        std::function<void(bool)> answer)>;
    using Done = std::function<void(Result)>;
    // Whether what is printed still stands when the dialog answers.
    using StillWanted = std::function<bool()>;

    static constexpr double kMostDotsPerInch = 300.0;
    // 64 MiB of pixels: A4 and Letter at the full density, larger paper a little coarser.
    static constexpr double kMostImagePixels = 16.0 * 1024 * 1024;
    // How long a job may go on once the client quits; less than the quit waits for its pools.
    static constexpr std::chrono::milliseconds kFinishingTimeAtQuit{1500};

    PdfFilePrinter();
    explicit PdfFilePrinter(PrintDialog dialog);

    // Runs done once with the outcome: when the dialog answers if nothing is printed (cancelled, withdrawn), at once
    // for no PDF document, else when the last page has gone to the printer.
    void print(const QString& path, QWidget* parent, StillWanted stillWanted, Done done);
    // Closes the open dialog as cancelled: whoever ends the session closes its questions.
    void closeDialog();

    static PrintDialog systemPrintDialog();

private:
    PrintDialog fDialog;
    QPointer<QDialog> fOpenDialog;
};

} // namespace skyloom
