#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QPrinter;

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
// Threads: print is called on the main thread, which shows the modal dialog; the pages are rendered and sent to the
// printer, which may take its time, on a thread of the waiting pool, never of Qt's global pool, whose threads the
// main thread's painting waits for; done is called back on the main thread. When the client quits meanwhile, the job
// goes on for kFinishingTimeAtQuit and then gives up (the printer gets nothing of it); done is never called once the
// quit has begun, and whatever it holds is let go on the worker.
class PdfFilePrinter {
public:
    // failed: the printer could not be opened. pageNotRendered: a page of the chosen range could not be loaded or
    // rendered; a page found broken before printing starts sends nothing to the printer.
    enum class Result { printed, cancelled, notPdf, failed, pageNotRendered };

    // Shows the dialog for the prepared printer; true when the user chose to print.
    using PrintDialog = std::function<bool(QPrinter&)>;
    using Done = std::function<void(Result)>;

    static constexpr double kMostDotsPerInch = 300.0;
    // 64 MiB of pixels: A4 and Letter at the full density, larger paper a little coarser.
    static constexpr double kMostImagePixels = 16.0 * 1024 * 1024;
    // How long a job may go on once the client quits; less than the quit waits for its pools.
    static constexpr std::chrono::milliseconds kFinishingTimeAtQuit{1500};

    PdfFilePrinter();
    explicit PdfFilePrinter(PrintDialog dialog);

    // Runs done once with the outcome: at once when nothing is printed (cancelled, no PDF document), else when the
    // last page has gone to the printer.
    void print(const QString& path, Done done) const;

    static PrintDialog systemPrintDialog();

private:
    PrintDialog fDialog;
};

} // namespace skyloom
