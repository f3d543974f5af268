#pragma once

#include <functional>
#include <memory>
#include <stop_token>

#include <QString>

class QPainter;
class QPrinter;
class QWidget;

// A print job on the platform's printers, or on a PDF file in their place: a desk without a
// printer always has the file.

// The file a printout to PDF is proposed to go to: the job's name (without the blanks at its
// ends; "print" for none) in the folder "Printouts" of the data folder.
QString ProposedPdfFile(const QString &docName);

// The print dialog: the system's printers and "Print to File (PDF)", the whole document (no
// page range, no selection); on a desk without printers the file proposed above, its folder
// made for it. True when the operator confirmed it.
bool ChoosePrinter(QPrinter &printer, QWidget *parent);

// Draws a document: the painter is open on its first page, newPage starts the next one (false
// when it cannot, or once the job is given up). A draw that takes long asks the stop between its
// steps (a page, a row) and ends when it is requested. False when the job is to be given up.
using DrawDocument =
    std::function<bool(QPainter &painter, const std::function<bool()> &newPage, std::stop_token stop)>;

// Prints the document on the printer as chosen. A PDF file is made whole in memory, with the
// printer's page and resolution, and only then put in place of the file: a failure leaves the
// file there before as it was. A job that cannot start, or a file that cannot be written, is
// told in a box. 0 when the document was printed, -1 otherwise.
int PrintDocument(QPrinter &printer, const DrawDocument &draw);

// The same on a thread of its own, so that the window goes on while the pages are laid out and
// written: the caller's thread is back at once. When the file or the printer has the document
// the operator is told in a box (or why not), on the thread of the application's loop, and done
// is called there with what PrintDocument would return; the job's thread is joined after it.
// The draw reads only what it was given.
void PrintDocumentApart(std::unique_ptr<QPrinter> printer, DrawDocument draw, std::function<void(int)> done = {});

// Whether a printout started apart is still being made, or its box and done are still to come.
bool PrintJobsUnderWay();

// Gives up every printout started apart: each one stops at its draw's next step, prints nothing
// more (a printer's job is aborted) and writes no file, so that the file there before stays as
// it was; no box tells of it and done gets -1. Returns at once; WaitForPrintJobs waits for them.
void CancelPrintJobs();

// Waits until every printout started apart has been drawn and written, or given up (its box and
// done are then waiting on the application's loop); the application's loop does so before it
// ends.
void WaitForPrintJobs();
