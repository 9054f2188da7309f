/*
 * Tests CStockSearch, which fills an editable combo box with ByPrefix results as the user types.
 * Its ChooseStock turns the edit text or the chosen item into one stock. Each test builds the box
 * on an owner widget inside the program folder WindowTest prepared, whose meridex.db comes from
 * the service's data. Errors appear as message boxes, which the fixture records in boxes, so tests
 * check both the list and what was said.
 */
#include "client/windows/StockSearch.h"
#include "controls/NewBitComboBox.h"

#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

namespace {

class StockSearchTest : public WindowTest
{
protected:
    // The owner is shown and the edit focused, so typed keys and the popup behave as they would in
    // the panel.
    void SetUp() override
    {
        WindowTest::SetUp();
        m_owner.resize(294, 513);
        m_box = new CNewBitComboBox();
        m_box->SetComboImages("skin/main_l.bmp", "skin/main_r.bmp", "skin/main_c.bmp");
        m_box->Create(CNewBitComboBox::DropDown, QRect(27, 41, 154, 143), &m_owner, 10116);
        // The search reads the database that WindowTest::SetUp copied into the program folder.
        m_search = new CStockSearch(m_box, &m_owner, folder() + "/meridex.db");
        m_owner.show();
        m_box->lineEdit()->setFocus();
    }
    // Collects the items as CStockSearch reports them, with the leading space and line feed
    // included.
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < m_box->count(); ++i)
            out << m_search->ItemText(i);
        return out;
    }
    void type(const QString& text)
    {
        // While the list is open the keys go to its view, as a user's keys would; otherwise they
        // go to the edit.
        QWidget* target =
            m_box->view()->isVisible() ? static_cast<QWidget*>(m_box->view()) : m_box->lineEdit();
        QTest::keyClicks(target, text);
    }

    QWidget m_owner;
    CNewBitComboBox* m_box = nullptr;
    CStockSearch* m_search = nullptr;
};

} // namespace

TEST_F(StockSearchTest, TypingListsAtMostFiveStocksAndKeepsTheText)
{
    type("600");
    EXPECT_EQ(m_box->currentText(), "600");
    // Typing fills the list but selects nothing, so the text stays as typed.
    EXPECT_EQ(m_box->currentIndex(), -1);
    // Five items, the most the lookup returns.
    ASSERT_EQ(m_box->count(), 5);
    for (const QString& item : items())
        EXPECT_TRUE(item.startsWith(" 600") && item.endsWith("\n")) << item.toStdString();
    EXPECT_TRUE(m_box->view()->isVisible());

    // Typing goes on into the edit while the list is open.
    type("000");
    // The whole text 600000 is looked up again, leaving one item.
    EXPECT_EQ(m_box->currentText(), "600000");
    EXPECT_EQ(items(), QStringList{" 600000 浦发银行\n"});

    type("pf"); // "600000pf" matches nothing: the list closes, nothing is said
    EXPECT_EQ(m_box->count(), 0);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(StockSearchTest, SpacesQuotesAndWildcardsListNothing)
{
    for (const QString text : {"   ", "'", "\"", "%", "_", "6'"}) {
        m_search->OnTextEdited(text);
        EXPECT_EQ(m_box->count(), 0) << text.toStdString();
    }
    EXPECT_TRUE(boxes.isEmpty());
    m_search->OnTextEdited(" p f ");
    EXPECT_GT(m_box->count(), 0);
    EXPECT_TRUE(items().contains(" 600000 浦发银行\n"));
}

TEST_F(StockSearchTest, ChoosingAStock)
{
    // With nothing typed, the result is empty and an error box appears.
    EXPECT_TRUE(m_search->ChooseStock().isEmpty());
    EXPECT_EQ(boxes.takeLast(), "输入数据错误，请重新输入！");

    m_search->OnTextEdited("6000");
    ASSERT_GE(m_box->count(), 2);
    EXPECT_TRUE(m_search->ChooseStock().isEmpty());
    // With several items and none chosen, the user is asked to pick one.
    EXPECT_EQ(boxes.takeLast(), "请从列表中选择股票数据！");

    // The second item: taken as it is, line feed kept, no lookup.
    m_box->setCurrentIndex(1);
    // A chosen item other than the first is returned without its leading space.
    EXPECT_EQ(m_search->ChooseStock(), m_search->ItemText(1).mid(1));
    EXPECT_TRUE(m_search->ChooseStock().endsWith("\n"));
    EXPECT_TRUE(boxes.isEmpty());

    // The first item with the text replaced: the exact match of the text decides.
    m_box->setCurrentIndex(0);
    m_box->setEditText("600000");
    // With the first item current, the edit text is looked up exactly.
    EXPECT_EQ(m_search->ChooseStock(), "600000 浦发银行\n");
    m_box->setEditText("nosuchstock");
    EXPECT_TRUE(m_search->ChooseStock().isEmpty());
    EXPECT_EQ(boxes.takeLast(), "输入错误，请重新输入");
    // A failed lookup also clears the current item.
    EXPECT_EQ(m_box->currentIndex(), -1);
}

// Nothing chosen from the list: the typed text decides when it names exactly one stock.
TEST_F(StockSearchTest, ATypedCodeOrNameWithOneMatchIsChosen)
{
    const struct
    {
        const char* typed;
        const char* chosen;
        const char* box;
    } cases[] = {
        {"600000", "600000 浦发银行\n", ""},      {"浦发银行", "600000 浦发银行\n", ""},
        {" 600000 ", "600000 浦发银行\n", ""},    {"999999", "", "没有找到该股票，请重新输入！"},
        {"6000", "", "请从列表中选择股票数据！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // As typed: the edit holds the text and the search has run on it.
        m_box->lineEdit()->setText(QString::fromUtf8(c.typed));
        m_search->OnTextEdited(QString::fromUtf8(c.typed));
        EXPECT_EQ(m_search->ChooseStock().toStdString(), c.chosen);
        // Each case expects at most one box; an empty expected text means none was shown.
        EXPECT_EQ(boxes.isEmpty() ? std::string() : boxes.takeLast().toStdString(), c.box);
        if (*c.chosen) {
            // A successful choice closes the popup list.
            EXPECT_FALSE(m_box->view()->isVisible());
        }
        // Cleared so that a box from one case cannot be taken for the next.
        boxes.clear();
    }
}

TEST_F(StockSearchTest, EnterNeverAddsTheTypedTextAsAnItem)
{
    type("zzzz");
    // Return in an editable QComboBox would normally insert the text as an item; the box must stay
    // empty.
    QTest::keyClick(m_box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(m_box->count(), 0);
}

TEST_F(StockSearchTest, MissingDatabaseIsReportedAndNotCreated)
{
    std::filesystem::remove(folder() + "/meridex.db");
    m_search->OnTextEdited("600");
    // Exactly one box appears, the damaged-file message.
    EXPECT_EQ(boxes, QStringList{"数据文件损坏，请重新安装程序！"});
    // The search does not leave an empty database behind.
    EXPECT_FALSE(std::filesystem::exists(folder() + "/meridex.db"));
}
