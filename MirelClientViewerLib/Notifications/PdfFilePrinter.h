#pragma once

#include <QString>

#include <functional>

class QPrinter;

namespace skyloom {

// Prints a PDF file on a local printer: settings copied from the defaults, zero margins, every page scaled to fit
// the paper and centred on it, no automatic rotation. The print dialog lets the user pick the printer, the pages
// and the copies, or cancel. Main thread only: the dialog is modal.
class PdfFilePrinter {
public:
    // failed: the printer could not be opened.
    enum class Result { printed, cancelled, notPdf, failed };

    // Shows the dialog for the prepared printer; true when the user chose to print.
    using PrintDialog = std::function<bool(QPrinter&)>;

    PdfFilePrinter();
    explicit PdfFilePrinter(PrintDialog dialog);

    Result print(const QString& path) const;

    static PrintDialog systemPrintDialog();

private:
    PrintDialog fDialog;
};

} // namespace skyloom
