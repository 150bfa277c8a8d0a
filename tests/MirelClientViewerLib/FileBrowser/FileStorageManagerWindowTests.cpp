#include "MirelClientViewerLib/FileBrowser/FileBrowserFixture.h"

#include "FileBrowser/FileStorageManagerWindowController.h"
#include "FileBrowser/FileStorageTableModel.h"
#include "Notifications/PdfFilePrinter.h"
#include "Windows/ModalKeyboardRelay.h"
#include "Windows/WindowControllerFactory.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QHeaderView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

namespace skyloom::test {
namespace {

using Window = FileStorageManagerWindowController;
using Tag = Window::ToolbarItemTag;

// The window around a browser of the simulated instance's storage.
class FileStorageManagerWindowTest : public FileBrowserTest {
protected:
    void SetUp() override {
        writeFile(remote.file("Home Folder/report.txt"), "figures");
        writeFile(remote.file("Home Folder/notes.txt"), "notes");
        std::filesystem::create_directories(remote.file("Home Folder/Drafts"));
        FileBrowserTest::SetUp();
        browser->configure(viewer, controller);
    }

    void start(bool upload, bool download) {
        ON_CALL(*viewer, getFilePermissions()).WillByDefault(testing::Return(std::pair(upload, download)));
        browser->onStart(false);
    }

    bool enabled(Tag tag) const { return browser->item(tag)->isEnabled(); }

    std::vector<Tag> visibleMenuItems() const {
        std::vector<Tag> tags;
        for (auto tag : {Tag::download, Tag::open, Tag::rename, Tag::separator, Tag::upload, Tag::createFolder}) {
            if (browser->item(tag)->isVisible()) {
                tags.push_back(tag);
            }
        }
        return tags;
    }

    void selectOnly(int row) {
        controller->tableView()->selectionModel()->select(controller->tableView()->model()->index(row, 0),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    }

    int rowOf(const std::string& name) const {
        const auto names = shownNames();
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }

    std::shared_ptr<Window> browser = std::make_shared<Window>();
};

TEST_F(FileStorageManagerWindowTest, NothingIsAllowedBeforeTheSessionSaysSoThenTheBrowserShows) {
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    EXPECT_FALSE(browser->getIsDownloadAllowed());
    EXPECT_EQ(browser->pages()->currentWidget(), browser->messageLabel()->parentWidget());
    EXPECT_EQ(browser->messageLabel()->text().toStdString(), Window::kMessageDisabled);
    EXPECT_TRUE(browser->window()->toolBarArea(browser->window()->findChild<QToolBar*>()));
    browser->window()->show();
    ASSERT_TRUE(waitUntil([&] { return browser->window()->centralWidget()->size() == QSize(800, 600); }))
        << "the size given is the content's, below the toolbar";
    browser->window()->hide();

    // Right after loading: only reload works.
    EXPECT_FALSE(enabled(Tag::back));
    EXPECT_FALSE(enabled(Tag::forward));
    EXPECT_FALSE(enabled(Tag::deleteItem));
    EXPECT_FALSE(enabled(Tag::actions));
    EXPECT_TRUE(browser->item(Tag::reload)->isEnabled());

    for (bool reconnect : {false, true}) {
        ON_CALL(*viewer, getFilePermissions()).WillByDefault(testing::Return(std::pair(true, reconnect)));
        browser->onStart(reconnect);
        ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
        EXPECT_EQ(browser->pages()->currentWidget(), controller->view());
        EXPECT_TRUE(browser->uploadAllowed());
        EXPECT_EQ(browser->getIsDownloadAllowed(), reconnect);
    }

    // Shown again while the user has it in full screen, it stays in full screen.
    browser->window()->showFullScreen();
    ASSERT_TRUE(waitUntil([&] { return browser->window()->geometry() == browser->window()->screen()->geometry(); }));
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser->window()->isFullScreen());
    browser->window()->hide();
}

// An upload starts among the user's own files, not in whatever folder the client was started from.
TEST_F(FileStorageManagerWindowTest, TheUploadDialogOpensInTheUsersOwnFolder) {
    start(true, true);
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    browser->window()->show();
    const auto startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(remote.path().string())));
    controller->showOpenPanel();
    QDir::setCurrent(startedIn);
    auto* dialog = browser->window()->findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    const auto documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const auto expected = QDir(documents).exists() ? documents : QDir::homePath();
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(expected).canonicalPath());
    // Every column title of the listing shows whole.
    auto* listing = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(listing, nullptr);
    auto* header = listing->header();
    for (int section = 0; section < header->count(); ++section) {
        const auto title = header->model()->headerData(section, Qt::Horizontal).toString();
        EXPECT_GT(header->sectionSize(section), header->fontMetrics().horizontalAdvance(title)) << title.toStdString();
    }
    dialog->close();
}

// Counts the mouse presses that reach a widget.
class PressCounter : public QObject {
public:
    explicit PressCounter(QWidget& widget) { widget.installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
        return false;
    }
};

// A dialog blocks only the window it belongs to, and the keyboard of that window goes on to it: the upload dialog
// blocks the browser, not the streaming window whose session the user goes on with meanwhile; the print dialog over
// the streaming window does not block the browser.
TEST_F(FileStorageManagerWindowTest, ADialogBlocksOnlyTheWindowItBelongsTo) {
    QMainWindow streaming;
    auto* picture = new QWidget;
    streaming.setCentralWidget(picture);
    streaming.resize(400, 300);
    streaming.show();
    ON_CALL(*viewer, getStreamingWindow()).WillByDefault(testing::Return(&streaming));
    start(true, true);
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    browser->window()->show();
    QWidget* listing = controller->tableView()->viewport();

    const struct {
        const char* name;
        std::function<QDialog*()> open;
        QWidget* blocked;
        QWidget* free;
    } cases[] = {
        {"upload",
         [&]() -> QDialog* {
             controller->showOpenPanel();
             return controller->openPanel();
         },
         listing, picture},
        {"print",
         [&]() -> QDialog* {
             return PdfFilePrinter::systemPrintDialog()(&streaming, std::make_shared<QPrinter>(), [](bool) {});
         },
         picture, listing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QDialog> dialog = c.open();
        ASSERT_TRUE(dialog && dialog->isVisible());
        PressCounter blockedPresses(*c.blocked);
        PressCounter freePresses(*c.free);
        // Through the window, as the window system hands a click over: the toolkit drops it for a blocked window.
        const auto click = [](QWidget* widget) {
            QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                              widget->mapTo(widget->window(), QPoint(5, 5)));
        };
        click(c.blocked);
        click(c.free);
        EXPECT_EQ(blockedPresses.presses, 0);
        EXPECT_EQ(freePresses.presses, 1);
        EXPECT_EQ(ModalKeyboardRelay::blockerOf(c.blocked->window()->windowHandle()), dialog->windowHandle());
        EXPECT_EQ(ModalKeyboardRelay::blockerOf(c.free->window()->windowHandle()), nullptr);
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
    }
    browser->window()->hide();
}

TEST_F(FileStorageManagerWindowTest, TheActionsMenuFollowsTheFolderTheSelectionAndThePermissions) {
    start(true, false);
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    ASSERT_TRUE(waitUntil([&] { return !controller->storageItems().empty(); }));

    // The root is read-only: with its one folder selected only Open is offered.
    selectOnly(0);
    EXPECT_TRUE(enabled(Tag::actions));
    browser->menuNeedsUpdate();
    EXPECT_EQ(visibleMenuItems(), (std::vector<Tag>{Tag::open, Tag::separator}));
    EXPECT_FALSE(enabled(Tag::back));

    controller->openFolderAction();
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "Home Folder"; }));
    EXPECT_TRUE(enabled(Tag::actions)) << "a writable folder always offers its actions";
    EXPECT_TRUE(enabled(Tag::back));
    EXPECT_FALSE(enabled(Tag::forward));
    EXPECT_EQ(visibleMenuItems(), (std::vector<Tag>{Tag::upload, Tag::createFolder}));

    selectOnly(rowOf("report.txt"));
    EXPECT_TRUE(enabled(Tag::deleteItem));
    browser->menuNeedsUpdate();
    EXPECT_EQ(visibleMenuItems(), (std::vector<Tag>{Tag::rename, Tag::separator, Tag::upload, Tag::createFolder}))
        << "no Download without download permission";

    browser->searchField()->setText("rep");
    EXPECT_EQ(shownNames(), std::vector<std::string>{"report.txt"});
    browser->menuNeedsUpdate();
    EXPECT_FALSE(browser->item(Tag::createFolder)->isVisible()) << "no new folder while searching";

    browser->item(Tag::back)->trigger();
    EXPECT_FALSE(enabled(Tag::deleteItem));
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder().empty(); }));
    EXPECT_TRUE(browser->searchField()->text().isEmpty()) << "a new folder clears the search";
    EXPECT_EQ(controller->filterSearchTerm(), "");
    EXPECT_TRUE(enabled(Tag::forward));
    EXPECT_FALSE(enabled(Tag::actions)) << "nothing selected in the read-only root";
}

// Asked for again while it is open behind the streaming window (the notifications raised that one over it), the
// browser comes forward as the user left it: at its place and size, in its folder, not centred anew at the root.
TEST_F(FileStorageManagerWindowTest, AskedForAgainWhileOpenItComesBackWhereItWasInItsFolder) {
    start(true, true);
    EXPECT_CALL(*viewer, centerOnStreamingWindow(testing::_, false)).Times(1);
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    browser->window()->show();
    ASSERT_TRUE(waitUntil([&] { return !controller->storageItems().empty(); }));
    selectOnly(0);
    controller->openFolderAction();
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "Home Folder"; }));
    browser->window()->setGeometry(QRect(120, 80, 700, 500));
    const QRect placed = browser->window()->geometry();

    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->currentFolder(), "Home Folder");
    EXPECT_EQ(browser->window()->geometry(), placed);
    EXPECT_TRUE(browser->window()->isVisible());
    browser->window()->hide();
}

// In the read-only top level, Delete and the actions are off: the window says why below the listing and on both items,
// and says nothing of it in a folder the user may change.
TEST_F(FileStorageManagerWindowTest, AReadOnlyFolderSaysWhyDeleteAndActionsAreOff) {
    start(true, true);
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    browser->window()->show();
    ASSERT_TRUE(waitUntil([&] { return !controller->storageItems().empty(); }));
    auto* note = browser->readOnlyNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("read-only")) << note->text().toStdString();
    for (const auto tag : {Tag::deleteItem, Tag::actions}) {
        EXPECT_TRUE(browser->item(tag)->toolTip().contains(note->text())) << tag;
    }

    selectOnly(0);
    controller->openFolderAction();
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "Home Folder"; }));
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(browser->item(Tag::deleteItem)->toolTip(), "Delete");
    EXPECT_EQ(browser->item(Tag::actions)->toolTip(), "Actions");
    browser->window()->hide();
}

TEST_F(FileStorageManagerWindowTest, AlertsAreWindowModalAndEndWithTheWindow) {
    start(true, true);
    browser->showAlert("Invalid file name", "x");
    EXPECT_EQ(browser->alert(), nullptr) << "no window yet: nothing to show on";
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    browser->showAlert("Invalid file name", "InvalidArgument: Enter a new file name");
    QPointer<QMessageBox> alert = browser->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->parentWidget(), browser->window());
    EXPECT_EQ(alert->text(), "Invalid file name");
    EXPECT_EQ(alert->informativeText(), "InvalidArgument: Enter a new file name");
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), "Ok");
    browser->close();
    ASSERT_TRUE(waitUntil([&] { return alert.isNull(); }));
    EXPECT_FALSE(browser->window()->isVisible());
}

// The window's dialogs are windows of their own, which a closing window leaves standing: each closes with it,
// unanswered, as when the session that the window belongs to ends. Nothing is uploaded or deleted.
TEST_F(FileStorageManagerWindowTest, ItsDialogsCloseUnansweredWithTheWindow) {
    start(true, true);
    const struct {
        const char* what;
        std::function<QDialog*()> open;
    } table[] = {
        {"the upload dialog",
         [&]() -> QDialog* {
             controller->showOpenPanel();
             return controller->openPanel();
         }},
        {"the delete question",
         [&]() -> QDialog* {
             selectOnly(rowOf("report.txt"));
             controller->askToDeleteSelection();
             return controller->deleteQuestion();
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
        browser->window()->show();
        ASSERT_TRUE(showFolder("Home Folder"));
        const QPointer<QDialog> dialog = row.open();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));

        browser->close();
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); })) << "the dialog stays after its window closed";
    }
    QTest::qWait(150);
    EXPECT_TRUE(fileJobs.empty());
    EXPECT_TRUE(remoteExists("Home Folder/report.txt"));
}

// An instance that serves no storage fails the root's listing, which the window asks for twice when it first shows;
// the window says once, where the files would be, that the session has none, and no error card is made. No folder is
// shown, so the note of a read-only folder is not either.
TEST_F(FileStorageManagerWindowTest, ASessionWithoutStorageIsToldSoInTheWindow) {
    ConnectedInstance bare;
    ASSERT_TRUE(bare.connect());
    ON_CALL(*viewer, getFileStorage()).WillByDefault(testing::Return(std::make_shared<ZentraFileStorage>(bare.client)));
    start(true, true);
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));

    ASSERT_TRUE(waitUntil([&] { return browser->pages()->currentWidget() != controller->view(); }));
    ASSERT_TRUE(drainWorker());
    QTest::qWait(100);
    EXPECT_EQ(browser->pages()->currentWidget(), browser->messageLabel()->parentWidget());
    EXPECT_EQ(browser->messageLabel()->text().toStdString(),
              "This session has no file storage, so no files can be moved to or from it. Ask your administrator if "
              "you need one.");
    EXPECT_FALSE(browser->readOnlyNote()->isVisibleTo(browser->window()));
    EXPECT_TRUE(infoJobs.empty()) << infoJobs.front()->message();
}

// Texts that may hold a remote name or a name the user typed are never read as markup.
TEST_F(FileStorageManagerWindowTest, TheMessageAndAlertTextsArePlainText) {
    start(true, true);
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    const std::string name = "<b>bold</b><img src=\"file:///etc/x.png\">";
    browser->showAlert("Invalid file name " + name, "\"" + name + "\" cannot be used as a name.");
    ASSERT_TRUE(browser->alert());
    EXPECT_EQ(browser->alert()->textFormat(), Qt::PlainText);
    for (auto* label : browser->alert()->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("<b>"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
    EXPECT_EQ(browser->messageLabel()->textFormat(), Qt::PlainText);
    browser->close();
}

// Each toolbar item sits at one place whatever the language, so that a click learnt in one language never lands on
// another item in the next (French's longer labels pushed Delete to where Actions is in English). A label too long
// for its place is cut short and said whole in its tooltip.
TEST_F(FileStorageManagerWindowTest, ToolbarItemsKeepTheirPlacesInEveryLanguage) {
    const std::map<std::string, std::string> english;
    const std::map<std::string, std::string> french{{"Back", "Précédent"},    {"Forward", "Suivant"},
                                                    {"Reload", "Actualiser"}, {"Delete", "Supprimer"},
                                                    {"Actions", "Actions"},   {"Search", "Rechercher"}};
    const std::map<std::string, std::string> longer{{"Reload", "Reload the folder from the remote computer"}};
    const std::map<std::string, Tag> tagOf{{"Back", Tag::back},
                                           {"Forward", Tag::forward},
                                           {"Reload", Tag::reload},
                                           {"Delete", Tag::deleteItem},
                                           {"Actions", Tag::actions}};
    const auto tags = {Tag::back, Tag::forward, Tag::reload, Tag::deleteItem, Tag::actions};
    const auto placesIn = [&](const std::map<std::string, std::string>& texts, Window& shown) {
        speak(texts);
        shown.configure(viewer, nullptr);
        auto* main = shown.window();
        main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
        auto* toolbar = main->findChild<QToolBar*>();
        std::vector<QRect> places;
        for (const auto tag : tags) {
            QWidget* button = tag == Tag::actions ? shown.actionsButton() : toolbar->widgetForAction(shown.item(tag));
            places.emplace_back(button->mapTo(main, QPoint(0, 0)), button->size());
        }
        main->hide();
        return places;
    };
    Window inEnglish;
    const auto englishPlaces = placesIn(english, inEnglish);
    for (const auto* texts : {&french, &longer}) {
        Window translated;
        EXPECT_EQ(placesIn(*texts, translated), englishPlaces);
        for (const auto& [key, label] : *texts) {
            if (const auto tag = tagOf.find(key); tag != tagOf.end()) {
                const auto* action = translated.item(tag->second);
                EXPECT_EQ(action->toolTip().toStdString(), label);
                EXPECT_EQ(action->text().toStdString() == label, texts == &french)
                    << label << " shows as " << action->text().toStdString();
            }
        }
    }
}

TEST(FileStorageManagerFactoryTest, TheViewersFactoryMakesTheWindowAndItsBrowser) {
    WindowControllerFactory factory;
    auto window = factory.createFileStorageManagerWindowController();
    auto browser = factory.createFileStorageManagerViewController({}, {});
    ASSERT_TRUE(window);
    ASSERT_TRUE(browser);
    window->configure({}, browser);
    EXPECT_FALSE(window->showWindow(ViewerSize{800, 600})) << "without a viewer the window is not shown";
}

// The share of the picture's pixels inside the rectangle for which the test holds.
double shareOf(const QImage& picture, const QRect& area, const std::function<bool(const QColor&)>& test) {
    int matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            matching += test(picture.pixelColor(x, y));
        }
    }
    return area.isEmpty() ? 0 : double(matching) / (area.width() * area.height());
}

// The share of the picture's pixels clearly darker than the lightest pixel of their row.
double inkShare(const QImage& picture) {
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y) {
        int lightest = 0;
        for (int x = 0; x < picture.width(); ++x) {
            lightest = std::max(lightest, qGray(picture.pixel(x, y)));
        }
        for (int x = 0; x < picture.width(); ++x) {
            ink += qGray(picture.pixel(x, y)) < lightest - 40;
        }
    }
    return picture.isNull() ? 0 : double(ink) / (picture.width() * picture.height());
}

// The window with a listing as a user sees it: every name whole in its column, the selected row highlighted where
// the table has it and only there, an icon drawn on every toolbar item. FILE_BROWSER_PNG names pictures to write for
// a look, of the window, its actions menu and an alert.
TEST_F(FileStorageManagerWindowTest, RendersAPopulatedListing) {
    for (int i = 0; i < 12; ++i) {
        writeFile(remote.file("Home Folder/Quarterly report " + std::to_string(2010 + i) + ".pdf"),
                  std::string(static_cast<size_t>(1000 * (i + 1) * (i + 1)), 'x'));
    }
    start(true, true);
    ASSERT_TRUE(browser->showWindow(ViewerSize{800, 600}));
    browser->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser->window()));
    ASSERT_TRUE(showFolder("Home Folder"));
    selectOnly(rowOf("notes.txt"));
    QCoreApplication::processEvents();
    auto* main = browser->window();
    const QImage picture = main->grab().toImage();

    auto* table = controller->tableView();
    const QFontMetrics metrics(table->font());
    for (const auto& name : shownNames()) {
        EXPECT_LT(metrics.horizontalAdvance(QString::fromStdString(name)),
                  table->columnWidth(FileStorageTableModel::PathColumn))
            << name << " is cut short";
    }
    const auto palette = table->palette();
    const auto highlighted = [&](const QColor& pixel) {
        return pixel.rgb() == palette.color(QPalette::Active, QPalette::Highlight).rgb() ||
               pixel.rgb() == palette.color(QPalette::Inactive, QPalette::Highlight).rgb();
    };
    const auto rowArea = [&](const std::string& name) {
        const auto first = table->visualRect(table->model()->index(rowOf(name), FileStorageTableModel::PathColumn));
        const auto last = table->visualRect(table->model()->index(rowOf(name), FileStorageTableModel::SizeColumn));
        const QRect row = first.united(last).adjusted(0, 1, 0, -1);
        return QRect(table->viewport()->mapTo(main, row.topLeft()), row.size());
    };
    EXPECT_GT(shareOf(picture, rowArea("notes.txt"), highlighted), 0.5) << "the selected row is not highlighted";
    EXPECT_LT(shareOf(picture, rowArea("report.txt"), highlighted), 0.05) << "a row not selected is highlighted";

    auto* toolbar = main->findChild<QToolBar*>();
    for (const auto tag : {Tag::back, Tag::forward, Tag::reload, Tag::deleteItem, Tag::actions}) {
        QWidget* button = tag == Tag::actions ? browser->actionsButton() : toolbar->widgetForAction(browser->item(tag));
        // The icon is above the label, which takes a line at the button's foot; it is drawn darker than the toolbar,
        // whose shade changes only from top to bottom.
        const QSize iconArea(button->width(), button->height() - QFontMetrics(button->font()).height());
        ASSERT_GE(iconArea.height(), toolbar->iconSize().height())
            << browser->item(tag)->toolTip().toStdString() << " has no room for an icon";
        const QImage icon = picture.copy(QRect(button->mapTo(main, QPoint(0, 0)), iconArea));
        EXPECT_GT(inkShare(icon), 0.01) << browser->item(tag)->toolTip().toStdString() << " shows no icon";
    }

    if (const char* png = std::getenv("FILE_BROWSER_PNG")) {
        picture.save(png);
        browser->actionsMenu()->popup(main->mapToGlobal(QPoint(200, 60)));
        QTest::qWait(100);
        browser->actionsMenu()->grab().save(QString(png).replace(".png", "-menu.png"));
        browser->showAlert("Invalid file name", "InvalidArgument: Enter a new file name");
        QTest::qWait(100);
        browser->alert()->grab().save(QString(png).replace(".png", "-alert.png"));
    }
    main->hide();
}

// The upload dialog runs a loop of its own for each of its questions ("File not found", a delete's "Are you sure"). A
// session that ends meanwhile closes the browser and lets go of it: the question closes as its escape button answers
// it ("No": the user's file stays), the toolkit's code goes on into a dialog and a window that still stand, and both go
// once it has; nothing is uploaded.
TEST_F(FileStorageManagerWindowTest, ASessionThatEndsUnderTheUploadDialogsQuestionTakesNothingFromUnderIt) {
    writeFile(local.file("mine.txt"), "mine");
    const struct {
        const char* what;
        std::function<void(QFileDialog&)> ask;
    } table[] = {
        {"File not found",
         [](QFileDialog& dialog) {
             auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
             ASSERT_NE(name, nullptr);
             name->setText("there-is-no-such-file.txt");
             QTest::keyClick(name, Qt::Key_Return);
         }},
        {"delete the user's file",
         [](QFileDialog& dialog) {
             // The dialog lists the folder on a thread of its own.
             auto* listing = dialog.findChild<QAbstractItemView*>("listView");
             ASSERT_NE(listing, nullptr);
             ASSERT_TRUE(waitUntil([&] {
                 dialog.selectFile("mine.txt");
                 return listing->selectionModel()->hasSelection();
             }));
             auto* remove = dialog.findChild<QAction*>("qt_delete_action");
             ASSERT_NE(remove, nullptr);
             // As its context menu does for a file the user may write.
             remove->setEnabled(true);
             remove->trigger();
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        auto window = std::make_shared<Window>();
        window->configure(viewer, controller);
        ON_CALL(*viewer, getFilePermissions()).WillByDefault(testing::Return(std::pair(true, true)));
        window->onStart(false);
        ASSERT_TRUE(window->showWindow(ViewerSize{800, 600}));
        window->window()->show();
        controller->showOpenPanel();
        QPointer<QFileDialog> dialog = controller->openPanel();
        ASSERT_TRUE(dialog);
        dialog->setDirectory(QString::fromStdString(local.path().string()));
        QPointer<QMainWindow> shown = window->window();
        bool ended = false;
        const QObject timers;
        std::function<void()> endOnceAsked = [&] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (question == nullptr) {
                QTimer::singleShot(10, &timers, endOnceAsked);
                return;
            }
            window->close();
            window.reset();
            ended = true;
        };
        QTimer::singleShot(0, &timers, endOnceAsked);
        row.ask(*dialog);

        ASSERT_TRUE(ended) << "the question was not asked";
        EXPECT_TRUE(dialog) << "the dialog went while its question's loop ran";
        EXPECT_TRUE(shown) << "the window went while the question's loop ran";
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull() && shown.isNull(); }));
        EXPECT_TRUE(std::filesystem::exists(local.file("mine.txt")));
    }
    QTest::qWait(150);
    EXPECT_TRUE(fileJobs.empty());
}

} // namespace
} // namespace skyloom::test
