// The vectorize command of the main window with the tracing page on the tool window's sheet:
// refused without a picture that can be traced, and with one the page traces it with the real
// tracer and Done puts the result into the drawing and hides the window; the picture comes back
// by every way out of the page, and the page's texts end with their job.
#include "ShellFixture.h"

#include "Bitmap32.h"
#include "FileCommands.h"
#include "QVBitmap2D.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVLanguage.h"
#include "QVVariabili.h"
#include "TracePixels.h"
#include "TracingPage.h"
#include "TracingSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

namespace {
// The picture's pixels as the drawing shows them.
bool SamePixels(const TBitmap32& A, const TBitmap32& B)
{
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (A.Pixel(x, y) != B.Pixel(x, y))
                return false;
    return true;
}

// The sample scan opened from the file toolbar and placed with Done, as a new user starts.
class TTracedScan : public TShellFixture {
public:
    void SetUp() override
    {
        TShellFixture::SetUp();
        SetFileDialogAnswerer([](const TFileDialogRequest&) {
            return std::string(RASTREL_BUILD_DIR "/bin/samples/lineart.bmp");
        });
    }
    void TearDown() override
    {
        TShellFixture::TearDown();
        SetFileDialogAnswerer(nullptr);
    }
    void Click(QWidget* W)
    {
        ASSERT_NE(W, nullptr);
        QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(6, W->height() / 2));
        QApplication::processEvents();
    }
    void ClickButton(QAction* Action) { Click(Form().tbrFile->widgetForAction(Action)); }
    QAbstractButton* PageButton(const char* Name) { return ToolWin().findChild<QAbstractButton*>(Name); }
    void OpenScan()
    {
        ClickButton(Form().sbtOpen);
        ASSERT_EQ(CurrentFile.Kind, fkBmp);
        Click(ToolWin().findChild<QPushButton*>("sbtOpenDone"));
        ASSERT_FALSE(ToolWin().isVisible());
    }
    const TBitmap32& Shown() const { return std::as_const(*CurrentBitmap).Bitmap(); }
    const TBitmap32& Source() { return *Program->FileCommands().SourceBitmap(); }
};
} // namespace

using VectorizeCommand = TTracedScan;

// The command checked less than the file commands' check: a picture whose image no longer
// matched the opened one was traced all the same.
TEST_F(VectorizeCommand, RefusedWithoutATraceablePictureThenTracesTheOpenedOne)
{
    Start();
    ClickButton(Form().sbtVect);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, GetLangString(407));
    EXPECT_FALSE(ToolWin().isVisible());

    OpenScan();
    struct TCase {
        const char* Name;
        std::function<void()> Spoil;
    };
    const TCase stale[] = {
        {"the image's pixels no longer the picture's size", [] { CurrentBitmap->Bitmap().SetSize(7, 5); }},
        {"the image deleted", [] { ::Drawing->DeleteObject(CurrentBitmap->ID); }},
    };
    for (const TCase& c : stale) {
        SCOPED_TRACE(c.Name);
        c.Spoil();
        Boxes.clear();
        ClickButton(Form().sbtVect);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, GetLangString(407));
        EXPECT_FALSE(ToolWin().isVisible());
        Answers.push_back(TMsgResult::Discard); // the spoiled drawing, asked about at the next open
        Boxes.clear();
        OpenScan();
    }

    ClickButton(Form().sbtVect);
    ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
    ASSERT_TRUE(ToolWin().isVisible());
    EXPECT_EQ(ToolWin().Pages()->currentWidget()->objectName(), "sheetVectorize");
    TTracingPage* page = ToolWin().TracingPage;
    ASSERT_NE(page->FrontEnd(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ToolWin()));
    if (const char* keep = std::getenv("RASTREL_SCREENSHOT_DIR"))
        ToolWin().grab().save(QString(keep) + "/tool-window-vectorize.png");
    Click(PageButton("sbtPreviewVect"));
    ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
    ASSERT_NE(page->FrontEnd()->Traced(), nullptr);
    const int before = ::Drawing->ObjectsCount();
    Click(PageButton("sbtVectDone"));
    EXPECT_FALSE(ToolWin().isVisible());
    EXPECT_GT(::Drawing->ObjectsCount(), before);
    EXPECT_EQ(page->FrontEnd(), nullptr);
}

namespace {
// The pictures of the drawing.
int PicturesIn(TQV_01Cmp2D& Drawing)
{
    int count = 0;
    auto it = Drawing.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        count += dynamic_cast<TBitmap2D*>(o) != nullptr;
    return count;
}
} // namespace

// The geometry tree's Delete on the picture's node did nothing: the tree deleted as a selection's
// delete does, which keeps the pictures it sweeps up. The picture the user names goes, with its
// undo record, and nothing traces the freed image afterwards.
TEST_F(VectorizeCommand, TheTreeDeletesThePictureAndUndoBringsItBack)
{
    Start();
    OpenScan();
    ASSERT_EQ(PicturesIn(*::Drawing), 1);
    const int before = ::Drawing->ObjectsCount();
    TreeDelete(*CurrentBitmap);
    EXPECT_EQ(::Drawing->ObjectsCount(), before - 1);
    EXPECT_EQ(PicturesIn(*::Drawing), 0);
    EXPECT_EQ(CurrentBitmap, nullptr);
    ClickButton(Form().sbtVect);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, GetLangString(407));
    EXPECT_FALSE(ToolWin().isVisible());
    ClickUndo();
    QApplication::processEvents();
    EXPECT_EQ(::Drawing->ObjectsCount(), before);
    EXPECT_EQ(PicturesIn(*::Drawing), 1);
    // The picture brought back is traced again, not refused as if none were open.
    Boxes.clear();
    ClickButton(Form().sbtVect);
    EXPECT_TRUE(Boxes.empty());
    ASSERT_NE(CurrentBitmap, nullptr);
    EXPECT_TRUE(ToolWin().isVisible());
    ToolWin().close();
    QApplication::processEvents();
}

// An open of a picture the program does not read put the scan back with its name in the caption,
// yet Vectorize refused it as if no picture were open: the failed open marked it untraceable.
TEST_F(VectorizeCommand, AFailedOpenLeavesTheScanToTrace)
{
    Start();
    OpenScan();
    // The sample scan with its header naming RLE compression, refused by name.
    std::ifstream in(RASTREL_BUILD_DIR "/bin/samples/lineart.bmp", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 34u);
    bytes[30] = 1;
    const std::string rle = Data.Path() + "/rle.bmp";
    std::ofstream(rle, std::ios::binary) << bytes;
    SetFileDialogAnswerer([&](const TFileDialogRequest&) { return rle; });
    const int objects = ::Drawing->ObjectsCount();
    Answers.push_back(TMsgResult::Yes); // the clear question
    ClickButton(Form().sbtOpen);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_NE(Boxes[1].Text.find("RLE"), std::string::npos) << Boxes[1].Text;
    EXPECT_EQ(::Drawing->ObjectsCount(), objects);
    EXPECT_FALSE(ToolWin().isVisible());

    Boxes.clear();
    ClickButton(Form().sbtVect);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    ASSERT_TRUE(ToolWin().isVisible());
    EXPECT_EQ(ToolWin().Pages()->currentWidget()->objectName(), "sheetVectorize");
    ToolWin().close();
    QApplication::processEvents();
}

using TracingPageLeft = TTracedScan;

// Closing the page after a preview left the picture in the faded preview colours, blank for
// good: the untouched picture comes back by every way out of the page.
TEST_F(TracingPageLeft, ThePictureComesBackByEveryWayOut)
{
    Start();
    OpenScan();
    const std::unique_ptr<TBitmap32> opened = Source().Clone();
    struct TWay {
        const char* Name;
        std::function<void()> Leave;
    };
    const TWay ways[] = {
        {"Close", [&] { Click(PageButton("sbtVectCancel")); }},
        {"Done", [&] { Click(PageButton("sbtVectDone")); }},
        {"the close box", [&] { ToolWin().close(); }},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        ClickButton(Form().sbtVect);
        ASSERT_TRUE(ToolWin().isVisible());
        ASSERT_NE(ToolWin().TracingPage->FrontEnd(), nullptr);
        EXPECT_TRUE(PageButton("sbtPreviewVect")->isVisible());
        EXPECT_TRUE(PageButton("sbtPreviewVect")->isEnabled());
        Click(PageButton("sbtPreviewVect"));
        ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
        EXPECT_NE(ToolWin().TracingPage->FrontEnd()->Traced(), nullptr);
        EXPECT_FALSE(SamePixels(Shown(), Source()));
        way.Leave();
        QApplication::processEvents();
        ASSERT_FALSE(ToolWin().isVisible());
        ASSERT_NE(CurrentBitmap, nullptr);
        EXPECT_TRUE(SamePixels(Shown(), *opened));
    }
    // And "View original" on the page opened again shows it too.
    ClickButton(Form().sbtVect);
    Click(PageButton("chkViewOriginal"));
    EXPECT_TRUE(PageButton("chkViewOriginal")->isChecked());
    EXPECT_TRUE(SamePixels(Shown(), *opened));
    EXPECT_TRUE(SamePixels(Source(), *opened));
}

// The page opened on the picture with "view original" off while the picture itself showed;
// "Tracing the picture..." stayed once the tracing was over and the report kept the lines of the
// picture before.
TEST_F(TracingPageLeft, ThePageShowsTheThresholdAndItsTextsEndWithTheirJob)
{
    Start();
    OpenScan();
    const auto status = [&] { return Form().StatusBarMess->text().toStdString(); };
    const auto report = [&] { return ToolWin().findChild<QPlainTextEdit*>("memVecReport")->toPlainText(); };
    const auto onlyInkAndPaper = [&] {
        for (int y = 0; y < Shown().Height(); ++y)
            for (int x = 0; x < Shown().Width(); ++x)
                if (Shown().Pixel(x, y) != InkPixel && Shown().Pixel(x, y) != PaperPixel)
                    return false;
        return true;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ClickButton(Form().sbtVect);
        EXPECT_FALSE(PageButton("chkViewOriginal")->isChecked());
        EXPECT_TRUE(onlyInkAndPaper());
        EXPECT_TRUE(report().isEmpty()) << report().toStdString();
        EXPECT_EQ(status(), GetLangString(414));
        Click(PageButton("sbtPreviewVect"));
        ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
        EXPECT_FALSE(report().isEmpty());
        EXPECT_EQ(status(), GetLangString(414));
        Click(PageButton("sbtVectCancel"));
        EXPECT_EQ(status(), "");
    }
}

// Behind a traced result the picture showed as a blank rectangle: the faded ink differed from the
// faded paper in its alpha byte only, which the view does not draw by. Its ink must still show.
TEST_F(TracingPageLeft, ThePictureShowsFadedBehindTheResult)
{
    // A black square in the middle of a white page, as a scan of one.
    TMemoryBitmap32 page(200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            page.SetPixel(x, y, x >= 50 && x < 150 && y >= 50 && y < 150 ? InkPixel : PaperPixel);
    const std::string square = Data.Path() + "/square.bmp";
    ASSERT_EQ(SaveMonoBmp(square, page), "");
    SetFileDialogAnswerer([&](const TFileDialogRequest&) { return square; });
    Start();
    OpenScan();
    DrawingView->SetAxesVisible(false);
    DrawingView->SetGridVisible(false);
    const TRect2D box = CurrentBitmap->Box;
    const auto seen = [&](double U, double V) {
        Main().Viewer()->RenderNow();
        const QImage frame = Main().Viewer()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        const TPoint p = DrawingView->WorldToScreen({box.First.X + U * (box.Second.X - box.First.X),
                                                     box.First.Y + V * (box.Second.Y - box.First.Y), 1});
        return qGray(frame.pixel(p.X, p.Y));
    };
    ClickButton(Form().sbtVect);
    ASSERT_TRUE(ToolWin().isVisible());
    const int ink = seen(0.5, 0.5), paper = seen(0.1, 0.1);
    EXPECT_LT(ink + 40, paper);
    Click(PageButton("sbtPreviewVect"));
    ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
    ASSERT_NE(ToolWin().TracingPage->FrontEnd()->Traced(), nullptr);
    // Fainter, the ink still darker than the paper.
    const int fadedInk = seen(0.5, 0.5), fadedPaper = seen(0.1, 0.1);
    EXPECT_LT(fadedInk + 10, fadedPaper) << fadedInk << " " << fadedPaper;
    EXPECT_GT(fadedInk, ink);
    Click(PageButton("sbtVectCancel"));
}

namespace {
// The tracer run as a plain child process, the tool window's close box clicked first, while the
// trace has begun.
class TCloseBoxRunner : public TTracerRunner {
public:
    explicit TCloseBoxRunner(QWidget& Window) : Window(Window) {}
    TTracerRun Run(const std::string& Program, const std::vector<std::string>& Arguments) override
    {
        Closed = Window.close();
        QApplication::processEvents();
        return Spawn.Run(Program, Arguments);
    }
    QWidget& Window;
    TSpawnRunner Spawn;
    bool Closed = true;
};
} // namespace

// The tool window's close box while the tracer ran freed the page's tracing, which the trace then
// went on with (a use after free): the window stays until the trace has ended.
TEST_F(TracingPageLeft, TheCloseBoxWaitsForTheTraceToEnd)
{
    Start();
    OpenScan();
    ClickButton(Form().sbtVect);
    ASSERT_TRUE(ToolWin().isVisible());
    TTracingPage& page = *ToolWin().TracingPage;
    TCloseBoxRunner runner(ToolWin());
    page.Runner = &runner;
    Click(PageButton("sbtPreviewVect"));
    page.Runner = nullptr;
    ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
    EXPECT_FALSE(runner.Closed);
    EXPECT_TRUE(ToolWin().isVisible());
    ASSERT_NE(page.FrontEnd(), nullptr);
    EXPECT_NE(page.FrontEnd()->Traced(), nullptr);
    EXPECT_TRUE(PageButton("sbtVectDone")->isEnabled());
    // Once the trace is over the close box closes, and the picture comes back.
    EXPECT_TRUE(ToolWin().close());
    QApplication::processEvents();
    EXPECT_FALSE(ToolWin().isVisible());
    EXPECT_EQ(page.FrontEnd(), nullptr);
    EXPECT_TRUE(SamePixels(Shown(), Source()));
}

// Closing the program while the tracing page showed asked to save changes that were only the
// page's preview, and Save wrote the preview's colours in place of the picture: the picture was
// lost from the saved drawing. The close ends the page first.
TEST_F(TracingPageLeft, TheProgramsCloseKeepsThePictureNotThePreview)
{
    Start();
    OpenScan();
    const std::unique_ptr<TBitmap32> opened = Source().Clone();
    // Nothing changed but the preview: the close question, not the save question.
    ClickButton(Form().sbtVect);
    Click(PageButton("sbtPreviewVect"));
    ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
    ASSERT_FALSE(SamePixels(Shown(), *opened));
    Answers.push_back(TMsgResult::No);
    EXPECT_FALSE(Main().close());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, GetLangString(451));
    EXPECT_TRUE(SamePixels(Shown(), *opened));

    // A trace accepted, and the page showing a preview again: Save writes the picture.
    ClickButton(Form().sbtVect);
    Click(PageButton("sbtPreviewVect"));
    Click(PageButton("sbtVectDone"));
    ClickButton(Form().sbtVect);
    Click(PageButton("sbtPreviewVect"));
    ASSERT_FALSE(SamePixels(Shown(), *opened));
    Boxes.clear();
    const std::string saved = Data.Path() + "/traced.pnc";
    SetFileDialogAnswerer([&](const TFileDialogRequest& R) { return R.Save ? saved : std::string(); });
    Answers.push_back(TMsgResult::Save);
    EXPECT_TRUE(Main().close());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::SaveDiscardCancel);
    ASSERT_TRUE(std::filesystem::exists(saved));
    End();
    TQV_01Cmp2D back;
    back.LoadFromFile(saved, false);
    EXPECT_GT(back.ObjectsCount(), 1);
    int pictures = 0;
    auto it = back.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        if (const auto* image = dynamic_cast<const TBitmap2D*>(o)) {
            ++pictures;
            EXPECT_TRUE(SamePixels(image->Bitmap(), *opened));
        }
    EXPECT_EQ(pictures, 1);
}
