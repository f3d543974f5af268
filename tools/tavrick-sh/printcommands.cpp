/*
 * Prints race data to a PDF by pointing the results printer's setup hook at the given path for one
 * print.
 */
#include "tools/tavrick-sh/printcommands.h"

#include "engine/racedata.h"
#include "print/pdfprinter.h"
#include "print/resultsprinter.h"
#include "tools/tavrick-sh/shell.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPrinter>

#include <mutex>

PrintCommands::PrintCommands(Shell &shell, CRaceData &race)
{
    shell.AddCommand("print", "print KIND PDFPATH [TX]", [this, &shell, &race](const ShellArgs &args) {
        const auto kind = args.Count() >= 3 ? Shell::ParseInteger(args[1]) : std::nullopt;
        // A missing transponder becomes 0, while one that can't be parsed stays empty and is
        // refused. Five or more arguments would also give 0, hence the count test below.
        const auto tx = args.Count() == 4 ? Shell::ParseInteger(args[3]) : std::optional<long long>(0);
        if (!kind || !tx || args.Count() > 4)
            return shell.UsageError();
        StartPrinting();
        CResultsPrinter printer(race);
        {
            std::lock_guard lock(race.Mutex());
            printer.m_strSession = race.m_strClass;
        }
        printer.m_selectedTx = static_cast<std::int32_t>(*tx);
        const std::string path = args[2];
        // The hook refers to the local path, so it must be taken out before this command returns.
        const auto previous = CResultsPrinter::SetPrintSetupHook([&path](QPrinter &pdf) {
            SetUpPdfPrinter(pdf, path);
            return true;
        });
        const int result = printer.Print(static_cast<int>(*kind));
        // Restored before the result is looked at, so a failed print leaves no hook behind.
        CResultsPrinter::SetPrintSetupHook(previous);
        if (result != 0)
            return;
        const CResultsPrinter::Layout &layout = printer.LastLayout();
        Shell::Print("PRINTED", {{"kind", args[1]},
                                 {"pages", std::to_string(layout.pages)},
                                 {"rowsfirst", std::to_string(layout.rowsFirst)},
                                 {"rowslater", std::to_string(layout.rowsLater)},
                                 {"path", Shell::Value(path)}});
    });
}

// Defined here because the header only declares QGuiApplication, and unique_ptr needs the full
// type to delete it.
PrintCommands::~PrintCommands() = default;

void PrintCommands::StartPrinting()
{
    if (QCoreApplication::instance())
        return;
    // Printing needs fonts and a paint platform, never a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform variable during construction, so it is set first. The application
    // keeps referring to argc and argv, which is why they are members declared before it.
    m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
}
