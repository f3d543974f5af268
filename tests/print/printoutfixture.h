#pragma once

#include "engine/options.h"
#include "print/pdfprinter.h"
#include "print/resultsprinter.h"
#include "tests/engine/racefixture.h"
#include "tests/print/pdffile.h"
#include "tests/support/tempdir.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cstdio>
#include <mutex>
#include <string>

// A race of the test's own printed to PDF files as a letter-size printer prints it, with the
// options the page frame reads put back afterwards.
class PrintoutFixture : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        m_saved = {g_OrgName, g_PrintImagePath, g_MakerWebAddress, g_Precision};
        g_OrgName = "Tri-County Speedway";
        g_PrintImagePath.clear();
        g_MakerWebAddress = "www.corvanel.com";
        g_Precision = 3;
    }
    void TearDown() override
    {
        g_OrgName = m_saved.org;
        g_PrintImagePath = m_saved.image;
        g_MakerWebAddress = m_saved.web;
        g_Precision = m_saved.precision;
        RaceFixture::TearDown();
    }

    // Prints the kind as the print buttons do, the PDF in place of the print dialog.
    PdfFile Print(int kind, const std::string &session = "Heat 1", std::int32_t tx = 0)
    {
        const std::string path = m_dir.File("printout" + std::to_string(++m_prints) + ".pdf");
        CResultsPrinter printer(race);
        printer.m_strSession = session;
        printer.m_selectedTx = tx;
        const auto previous = CResultsPrinter::SetPrintSetupHook([this, &path](QPrinter &pdf) {
            SetUpPdfPrinter(pdf, path);
            if (m_paper != QPageSize::Letter)
                pdf.setPageLayout(QPageLayout(QPageSize(m_paper), QPageLayout::Portrait,
                                              QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch));
            return true;
        });
        const int result = printer.Print(kind);
        CResultsPrinter::SetPrintSetupHook(previous);
        EXPECT_EQ(result, 0);
        m_layout = printer.LastLayout();
        m_lastPdf = path;
        return ReadPdf(path);
    }

    // Racers 100, 101, ... with car numbers 1, 2, ... and last names R000, R001, ..., each
    // crossing the line the given number of times under the green flag, a minute apart.
    void Race(int racers, int crossings)
    {
        for (int r = 0; r < racers; ++r)
            Assign(100 + r, 0, std::to_string(r + 1), "Ann", Name(r));
        race.SetFlagState(FlagState::Green);
        for (int lap = 0; lap < crossings; ++lap)
            for (int r = 0; r < racers; ++r)
                Cross(100 + r, 10.0 + lap * 60.0 + r * 0.5);
    }

    static std::string Name(int r)
    {
        char name[16];
        std::snprintf(name, sizeof name, "R%03d", r);
        return name;
    }

    // Racers put straight into a list, each with a valid crossing unless said otherwise.
    static RacerRecord Entry(int r, bool valid = true)
    {
        RacerRecord racer;
        racer.m_txId = 100 + r;
        racer.m_carNo = std::to_string(r + 1);
        racer.m_firstName = "Ann";
        racer.m_lastName = Name(r);
        racer.m_validCrossings = valid ? 1 : 0;
        return racer;
    }

    // The standings hold that many such racers.
    void Standings(int count)
    {
        std::lock_guard lock(race.Mutex());
        race.m_racers.RemoveAll();
        for (int r = 0; r < count; ++r)
            race.m_racers.AddTail(Entry(r));
    }

    TempDir m_dir;
    CResultsPrinter::Layout m_layout;
    // The file of the last printout, and the paper it is printed on.
    std::string m_lastPdf;
    QPageSize::PageSizeId m_paper = QPageSize::Letter;

private:
    struct Saved
    {
        std::string org, image, web;
        std::uint32_t precision = 3;
    } m_saved;
    int m_prints = 0;
};
