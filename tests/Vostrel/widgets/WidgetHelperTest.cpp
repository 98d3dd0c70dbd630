// The layout loader: value syntax, placement rules, base chains, prototypes, completion
// answers and the spacing helpers, over layouts served from memory.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "Vostrel/widgets/Widget_IconList.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_MovingTextBox.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_SlideWheel.h"
#include "Vostrel/widgets/Widget_Slider.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "tests/Vostrel/animation/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

// One parsed <Widget .../> element for the value readers.
class Element {
public:
    explicit Element(std::string const& attributes) {
        std::string const text = "<Widget " + attributes + "/>";
        mDoc = xmlReadMemory(text.data(), int(text.size()), "element.xml", nullptr, XML_PARSE_NONET);
        mNode = mDoc ? xmlDocGetRootElement(mDoc) : nullptr;
    }
    // The document owns the node, so a node is valid only while its Element lives. The temporaries
    // built inside the reader calls last to the end of the full expression, which covers the call.
    ~Element() { xmlFreeDoc(mDoc); }
    xmlNodePtr node() const { return mNode; }

private:
    xmlDocPtr mDoc = nullptr;
    xmlNodePtr mNode = nullptr;
};

// Results handed to a completion callback, with an optional action run inside it.
struct Answers {
    // One entry per run of the callback, so comparing the whole list with a single value checks
    // both the result and that it came exactly once.
    std::vector<int32_t> results;
    // Runs after the result is stored and before the callback returns, so a test can look at the
    // loader's state at that moment.
    std::function<void()> during;
    void done(void* data) {
        results.push_back(*static_cast<int32_t*>(data));
        if (during)
            during();
    }
    // The callback reports into this very object, so an Answers must stay alive and in place until
    // its load has answered.
    SharedPtr<Callback> callback() { return CreateMemberCallbackPtr(*this, &Answers::done); }
};

// Gives each test its own widget manager, memory files and a fixed 1280 by 720 screen, from which
// the expected pixel values below are worked out.
class LayoutTest : public CurveTestSupport::MemoryFilesTest {
protected:
    void SetUp() override {
        MemoryFilesTest::SetUp();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        ScreenCoord::setDesignResolution(Vector2(320, 480));
    }
    // Tests read the results straight after this returns, so they rely on the load answering
    // before loadWidgetsXML comes back. Results pile up over several loads until a test clears
    // them.
    void load(std::string const& path) { WidgetHelper::loadWidgetsXML(path, &manager, answers.callback()); }
    void put(std::string const& name, std::string const& body, std::string const& rootAttributes = "") {
        mFiles.put("/Tumbel/Data/" + name, "<Widgets " + rootAttributes + ">" + body + "</Widgets>");
    }

    WidgetManager manager{nullptr, Vector2(1280, 720)};
    Answers answers;
};

} // namespace

// The number readers take the leading number and drop what follows: "12px" reads as 12, and "abc"
// counts as read with the value 0. A number out of range is refused.
TEST_F(LayoutTest, ValueSyntax) {
    CurveTestSupport::LogCapture log;
    struct IntCase {
        char const* text;
        bool read;
        int value;
    } const ints[] = {{"12", true, 12}, {"12px", true, 12}, {"abc", true, 0}, {" -7 ", true, -7},
                      {"99999999999", false, 0}};
    for (IntCase const& c : ints) {
        Element e(std::string("v=\"") + c.text + "\"");
        // -5 is not among the expected values, so a reader that claims success without storing
        // anything is caught.
        int value = -5;
        EXPECT_EQ(c.read, WidgetHelper::_readInt(e.node(), "v", value)) << c.text;
        if (c.read) {
            EXPECT_EQ(c.value, value) << c.text;
        }
    }
    // Not-a-number and infinity are refused along with overflow such as 1e999, since they would
    // spread through later sums.
    struct FloatCase {
        char const* text;
        bool read;
        float value;
    } const floats[] = {{"1.5", true, 1.5f}, {"-0.25x", true, -0.25f}, {"x", true, 0.0f},
                        {"nan", false, 0.0f}, {"inf", false, 0.0f},   {"1e999", false, 0.0f}};
    for (FloatCase const& c : floats) {
        Element e(std::string("v=\"") + c.text + "\"");
        float value = -5.0f;
        EXPECT_EQ(c.read, WidgetHelper::_readFloat(e.node(), "v", value)) << c.text;
        if (c.read) {
            EXPECT_FLOAT_EQ(c.value, value) << c.text;
        } else {
            EXPECT_EQ(-5.0f, value) << c.text; // a skipped value leaves the target alone
        }
    }
    for (char const* word : {"true", "True", "TRUE", "yes", "Yes", "YES"})
        EXPECT_TRUE(WidgetHelper::_parseBool(Element(std::string("v=\"") + word + "\"").node(), "v")) << word;
    for (char const* word : {"1", "on", "false", "tRue", ""})
        EXPECT_FALSE(WidgetHelper::_parseBool(Element(std::string("v=\"") + word + "\"").node(), "v")) << word;

    Vector2 pair;
    ASSERT_TRUE(WidgetHelper::_readPair(Element("v=\"3\"").node(), "v", pair));
    EXPECT_EQ(Vector2(3, 0), pair);
    EXPECT_FALSE(WidgetHelper::_readPair(Element("v=\"1 nan\"").node(), "v", pair));

    // The first two numbers are fractions of the screen and the next two are pixels added on top:
    // "0.5 0.5 10 -20" gives 0.5 * 1280 + 10 = 650 and 0.5 * 720 - 20 = 340. Numbers left out
    // count as 0, so "0.25 0.75 8" gives 320 + 8 = 328 and 540.
    struct CoordCase {
        char const* text;
        Vector2 value;
    } const coords[] = {{"0.5 0.5", {640, 360}}, {"0.5 0.5 10 -20", {650, 340}}, {"0.25 0.75 8", {328, 540}},
                        {"0.5", {640, 0}}};
    for (CoordCase const& c : coords) {
        Vector2 value;
        ASSERT_TRUE(WidgetHelper::_readScreenCoord(Element(std::string("v=\"") + c.text + "\"").node(), "v", value));
        EXPECT_EQ(c.value, value) << c.text;
    }
    EXPECT_FALSE(WidgetHelper::_readScreenCoord(Element("v=\"inf 0\"").node(), "v", pair));

    // The value is the first number over the second, and a second number left out counts as 1, so
    // "4:" gives 4. Zero, negative and undefined ratios are refused.
    struct AspectCase {
        char const* text;
        bool read;
        float value;
    } const aspects[] = {{"4:3", true, 4.0f / 3.0f}, {"4:", true, 4.0f}, {"2", true, 2.0f},
                         {"4:0", false, 0},          {"0", false, 0},    {"-1:2", false, 0}, {"nan", false, 0}};
    for (AspectCase const& c : aspects) {
        float value = 0;
        EXPECT_EQ(c.read, WidgetHelper::_readAspect(Element(std::string("v=\"") + c.text + "\"").node(), "v", value))
            << c.text;
        if (c.read) {
            EXPECT_FLOAT_EQ(c.value, value) << c.text;
        }
    }

    Color color;
    // A blue left out becomes 0 while an alpha left out becomes 255, so a short colour is opaque.
    ASSERT_TRUE(WidgetHelper::_readColor(Element("v=\"10 20\"").node(), "v", false, color));
    EXPECT_EQ(Color(10, 20, 0, 255), color);
    ASSERT_TRUE(WidgetHelper::_readColor(Element("v=\"1 2 3\"").node(), "v", true, color));
    EXPECT_EQ(Color(1, 2, 3, 255), color);
    ASSERT_TRUE(WidgetHelper::_readColor(Element("v=\"1 2 3 4\"").node(), "v", true, color));
    EXPECT_EQ(Color(1, 2, 3, 4), color);

    // Absent values take the readers' defaults and are never logged.
    Element none("");
    // Malformed values above have already left lines in the capture, so it is emptied before
    // checking that absent ones add none.
    log.lines.clear();
    EXPECT_EQ(-1, WidgetHelper::_parseInt(none.node(), "v"));
    EXPECT_EQ(0.0f, WidgetHelper::_parseFloat(none.node(), "v"));
    EXPECT_EQ(Color::Grey, WidgetHelper::_parseColor(none.node(), "v"));
    EXPECT_TRUE(log.lines.empty());
    // A malformed value is logged with its attribute and line.
    WidgetHelper::mCurrentFile = "/x.xml";
    // The message starts with the shared current file name, set by hand because no load is
    // running. "12px" still reads as 12 but is logged.
    WidgetHelper::_parseInt(Element("depth=\"12px\"").node(), "depth");
    ASSERT_EQ(1, log.count("/x.xml:1 attribute \"depth\""));
}

// Parent, size and position come from separate helpers used in that order, since the position
// needs both the parent and the final size.
TEST_F(LayoutTest, Placement) {
    WidgetManager parentHolder(nullptr, Vector2(1280, 720));
    // Positions are widget centres, so this parent covers x from 150 to 250 and y from 70 to 130.
    Widget_Label* parent = new Widget_Label(5, Vector2(200, 100), Vector2(100, 60));
    parentHolder.addWidget(parent, 0);
    struct Case {
        char const* attributes;
        // forceAspect fills in the other side from the basis side: 0.5 * 1280 = 640 wide at 4:3
        // gives 480 high, and with the basis Height, 0.5 * 720 = 360 high at 2 gives 720 wide. The
        // refused ratio 4:0 leaves the height at 0.
        Vector2 size;
        // justifyWidget keeps the widget inside the screen edge: at "1 1" a 100 by 50 widget is
        // centred at 1280 - 50 = 1230 and 720 - 25 = 695, and pos is then added.
        // justifyWidgetByParent does the same within the parent: 250 - 20 = 230 and 70 + 10 = 80.
        Vector2 position;
    } const cases[] = {
        {"", {0, 0}, {0, 0}},
        {"size=\"0.5 0 0 0\" forceAspect=\"4:3\"", {640, 480}, {0, 0}},
        {"size=\"0 0.5\" forceAspect=\"2\" aspectBasis=\"Height\"", {720, 360}, {0, 0}},
        {"size=\"0 0 100 50\" justifyWidget=\"0 0\"", {100, 50}, {50, 25}},
        {"size=\"0 0 100 50\" justifyWidget=\"1 1\"", {100, 50}, {1230, 695}},
        {"size=\"0 0 100 50\" justifyWidget=\"1 1\" pos=\"0 0 -10 -10\"", {100, 50}, {1220, 685}},
        {"size=\"0 0 40 20\" parent=\"5\" parentLineUpX=\"true\"", {40, 20}, {270, 100}},
        {"size=\"0 0 40 20\" parent=\"5\" posByParentSize=\"0 0\"", {40, 20}, {150, 70}},
        {"size=\"0 0 40 20\" parent=\"5\" justifyWidgetByParent=\"1 0\"", {40, 20}, {230, 80}},
        {"size=\"0 0 40 20\" parent=\"5\" parentSizeOffsetY=\"true\" pos=\"0 0 1 1\"", {40, 20}, {201, 161}},
        {"size=\"0 0 40 20\" parent=\"9\" parentLineUpX=\"true\"", {40, 20}, {0, 0}},
        {"size=\"0 0 100 0\" forceAspect=\"4:0\"", {100, 0}, {0, 0}},
    };
    // parentLineUpX puts the widget beside the parent, at 200 + 50 + 20 = 270. posByParentSize "0
    // 0" puts its centre on the parent's corner (150, 70), and parentSizeOffsetY adds the parent's
    // full height, 100 + 60 + 1 = 161. Parent 9 does not exist, so that row is placed without one.
    for (Case const& c : cases) {
        Element e(c.attributes);
        Widget* const p = WidgetHelper::_extractParent(e.node(), &parentHolder);
        Vector2 const size = WidgetHelper::_parseSizeToScreen(e.node(), nullptr);
        EXPECT_EQ(c.size, size) << c.attributes;
        EXPECT_EQ(c.position, WidgetHelper::_parsePositionToScreen(e.node(), p, size)) << c.attributes;
    }
    // keepAspect takes the existing widget's ratio; a zero-height widget gives none.
    Widget_Label wide(1, Vector2(0, 0), Vector2(200, 100));
    // The ratio is 200 / 100 = 2, so 300 wide gives 150 high.
    EXPECT_EQ(Vector2(300, 150), WidgetHelper::_parseSizeToScreen(Element("size=\"0 0 300 0\" keepAspect=\"YES\"").node(), &wide));
    Widget_Label flat(2, Vector2(0, 0), Vector2(200, 0));
    EXPECT_EQ(Vector2(300, 0), WidgetHelper::_parseSizeToScreen(Element("size=\"0 0 300 0\" keepAspect=\"YES\"").node(), &flat));

    // A bare element: id -1, (0, 0), layer 1, priority 0, visible and enabled.
    put("SN_Bare.xml", "<Widget type=\"WT_LABEL\" visible=\"1\"/><Widget type=\"WT_LABEL\" id=\"3\" layer=\"10000\"/>");
    load("/Tumbel/Data/SN_Bare.xml");
    ASSERT_EQ(std::vector<int32_t>{1}, answers.results);
    Widget* const bare = manager.getWidget(-1);
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(Vector2(0, 0), bare->getLocalPosition2D());
    EXPECT_EQ(Vector2(0, 0), bare->getBaseSize());
    EXPECT_EQ(1, bare->getLayer());
    EXPECT_EQ(0, bare->getTouchPriority());
    EXPECT_FALSE(bare->isVisible()); // "1" is not a true word
    EXPECT_TRUE(bare->isEnabled());
    EXPECT_EQ(1, manager.getWidget(3)->getLayer()); // a layer above 9999 is skipped
}

// SN_A names SN_B as its base and SN_B names SN_C. The deepest file is applied first and the later
// ones update widgets with the same id.
TEST_F(LayoutTest, BaseChainPrototypesAndOverrides) {
    put("SN_C.xml",
        "<Widget type=\"WT_LABEL\" id=\"1\" textNT=\"c\" pos=\"0 0 10 10\" priority=\"7\"/>"
        "<WidgetPrototype name=\"big\" type=\"WT_PUSH_BUTTON\" size=\"0 0 300 100\" reactOnDown=\"true\"/>"
        "<Widget type=\"WT_CANVAS\" id=\"2\" tapDuration=\"0.5\"/>",
        "texturePath=\"c/\"");
    put("SN_B.xml",
        "<Widget type=\"WT_LABEL\" id=\"1\" textNT=\"b\" priority=\"9\"/>"
        "<Widget type=\"WT_TOGGLE\" id=\"2\" startOn=\"true\"/>",
        "baseLayoutFile=\"/Tumbel/Data/SN_C.xml\"");
    put("SN_A.xml",
        "<Widget type=\"WT_PUSH_BUTTON\" id=\"4\" prototype=\"big\" pos=\"0.5 0.5\"/>"
        "<Widget type=\"WT_LABEL\" id=\"1\" pos=\"0 0 20 20\"/>"
        "<Widget type=\"WT_LABEL\" id=\"6\" prototype=\"big\"/>",
        "baseLayoutFile=\"/Tumbel/Data/SN_B.xml\" texturePath=\"a/\"");
    CurveTestSupport::LogCapture log;
    size_t prototypesInCallback = 0;
    // Prototypes live for the length of a load, callback included, and are dropped once it ends.
    // Counting them in here catches a release that comes too early.
    answers.during = [&] { prototypesInCallback = WidgetHelper::getPrototypeCount(); };
    load("/Tumbel/Data/SN_A.xml");
    ASSERT_EQ(std::vector<int32_t>{1}, answers.results);
    EXPECT_EQ(1u, prototypesInCallback);
    EXPECT_EQ(0u, WidgetHelper::getPrototypeCount());
    EXPECT_FALSE(WidgetHelper::isLoadInProgress("/Tumbel/Data/SN_A.xml"));
    EXPECT_EQ("a/", WidgetHelper::getTexturePath());

    Widget_Label* const label = dynamic_cast<Widget_Label*>(manager.getWidget(1));
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("b", label->mText);                               // B overrode C's text
    EXPECT_EQ(Vector2(20, 20), label->getLocalPosition2D());    // A moved it
    EXPECT_EQ(7, label->getTouchPriority());                    // the first priority stays
    Widget_Canvas* const canvas = dynamic_cast<Widget_Canvas*>(manager.getWidget(2));
    ASSERT_NE(nullptr, canvas); // B's toggle of the same id is ignored
    EXPECT_FLOAT_EQ(0.5f, canvas->mTapDuration);
    Widget_PushButton* const button = dynamic_cast<Widget_PushButton*>(manager.getWidget(4));
    ASSERT_NE(nullptr, button);
    // The prototype was defined in SN_C and is used from SN_A, so prototypes are shared along the
    // base chain. The size and reactOnDown come from it, the position from the element.
    EXPECT_TRUE(button->mReactOnDown);
    EXPECT_EQ(Vector2(300, 100), button->getBaseSize());
    EXPECT_EQ(Vector2(640, 360), button->getLocalPosition2D());
    EXPECT_EQ("4", button->getWidgetName());
    EXPECT_EQ(Vector2(0, 0), manager.getWidget(6)->getBaseSize()); // kind mismatch: nothing copied
    // The widget itself is still built. The numbers in the message are kinds: 10 is the label and
    // 1 the push button.
    EXPECT_EQ(1, log.count("Error! widget and its prototype are different types: 6 is 10, prototype is 1"));
}

// A prototype named "NONE" is applied to elements that name no prototype of their own, provided
// the kind is the same.
TEST_F(LayoutTest, NonePrototypeAndManipulator) {
    put("SN_N.xml",
        "<WidgetPrototype name=\"NONE\" type=\"WT_LABEL\" textNT=\"shared\" layer=\"3\"/>"
        "<Widget type=\"WT_LABEL\" id=\"1\"/>"
        "<Widget type=\"WT_LABEL\" id=\"2\" prototype=\"other\"/>"
        "<Widget type=\"WT_MANIPULATOR\" id=\"3\" visible=\"true\"/>"
        "<Widget type=\"WT_SLIDER\" id=\"4\"/>"
        "<Widget type=\"WT_NOTHING\" id=\"5\"/>");
    CurveTestSupport::LogCapture log;
    load("/Tumbel/Data/SN_N.xml");
    ASSERT_EQ(std::vector<int32_t>{1}, answers.results);
    EXPECT_EQ("shared", static_cast<Widget_Label*>(manager.getWidget(1))->mText);
    EXPECT_EQ(3, manager.getWidget(1)->getLayer());
    // Naming a prototype that does not exist gives no prototype at all; it does not fall back to
    // "NONE".
    EXPECT_EQ("", static_cast<Widget_Label*>(manager.getWidget(2))->mText);
    for (int id : {3, 5})
        EXPECT_EQ(nullptr, manager.getWidget(id)) << id;
    // A widget of another kind naming no prototype gets none, with the mismatch logged.
    ASSERT_NE(nullptr, manager.getWidget(4));
    EXPECT_EQ(1, manager.getWidget(4)->getLayer());
    EXPECT_EQ(1, log.count("Error! widget and its prototype are different types: 4 is 9, prototype is 10"));
}

TEST_F(LayoutTest, CompletionAnswers) {
    // A base that cannot be read is not fatal: the file's own widget is built and the answer is 1.
    put("SN_MissingBase.xml", "<Widget type=\"WT_LABEL\" id=\"1\"/>", "baseLayoutFile=\"/Tumbel/Data/SN_Gone.xml\"");
    put("SN_Self.xml", "<Widget type=\"WT_LABEL\" id=\"1\"/>", "baseLayoutFile=\"/Tumbel/Data/SN_Self.xml\"");
    // Two files that name each other as base must not loop. Each one is applied, which gives the
    // widgets 1 and 2.
    put("SN_P.xml", "<Widget type=\"WT_LABEL\" id=\"1\"/>", "baseLayoutFile=\"/Tumbel/Data/SN_Q.xml\"");
    put("SN_Q.xml", "<Widget type=\"WT_LABEL\" id=\"2\"/>", "baseLayoutFile=\"/Tumbel/Data/SN_P.xml\"");
    mFiles.put("/Tumbel/Data/SN_Root.xml", "<Other/>");
    mFiles.put("/Tumbel/Data/SN_Text.xml", "not xml at all");
    // The spaces alone fill the limit, so the tags push the file past it whatever the value of
    // kMaxFileBytes.
    mFiles.put("/Tumbel/Data/SN_Huge.xml", "<Widgets>" + std::string(WidgetHelper::kMaxFileBytes, ' ') + "</Widgets>");
    mFiles.put("/Tumbel/Data/SN_Tag-HD.xml", "<Widgets><Widget type=\"WT_LABEL\" id=\"1\"/></Widgets>");
    struct Case {
        char const* path;
        // In these rows 1 means loaded, 3 that no file contents were accepted, and 4 that the
        // contents are not a layout with a Widgets root. The path with ".." gets 3 although the
        // file it leads to exists.
        int32_t result;
        int widgets;
    } const cases[] = {
        {"/Tumbel/Data/SN_MissingBase.xml", 1, 1}, {"/Tumbel/Data/SN_Nowhere.xml", 3, 0},
        {"/Tumbel/Data/SN_Root.xml", 4, 0},        {"/Tumbel/Data/SN_Text.xml", 4, 0},
        {"/Tumbel/Data/SN_Huge.xml", 3, 0},        {"/Tumbel/Data/SN_Self.xml", 1, 1},
        {"/Tumbel/Data/SN_P.xml", 1, 2},           {"/Tumbel/Data/SN_Tag-HD.xml", 1, 1},
        {"/Tumbel/Data/../Data/SN_P.xml", 3, 0},
    };
    for (Case const& c : cases) {
        // The manager and the results are shared by the rows. Without this, label 1 from an
        // earlier row would count for one that builds nothing.
        manager.clearAndDestroyAllWidgets();
        answers.results.clear();
        load(c.path);
        EXPECT_EQ(std::vector<int32_t>{c.result}, answers.results) << c.path;
        EXPECT_FALSE(WidgetHelper::isLoadInProgress(c.path)) << c.path;
        int count = 0;
        for (int id = 1; id <= 2; ++id)
            count += manager.getWidget(id) != nullptr;
        EXPECT_EQ(c.widgets, count) << c.path;
    }
}

TEST_F(LayoutTest, NoHandlerAndReentrantCall) {
    put("SN_R.xml", "<Widget type=\"WT_LABEL\" id=\"1\"/>");
    // A call for the same path from inside its callback does nothing; another path loads.
    Answers inner;
    // The nested call reports to its own Answers, so a wrongly accepted load would show up in
    // inner. The path counts as in progress until this callback has returned.
    answers.during = [&] {
        WidgetHelper::loadWidgetsXML("/Tumbel/Data/SN_R.xml", &manager, inner.callback());
    };
    load("/Tumbel/Data/SN_R.xml");
    EXPECT_EQ(std::vector<int32_t>{1}, answers.results);
    EXPECT_TRUE(inner.results.empty());
    load("/Tumbel/Data/SN_R.xml"); // the path is free again
    EXPECT_EQ(2u, answers.results.size());

    // With no handler at all the file manager answers nothing: the load still answers 3 once.
    FileManager* const files = FileManager::getInstancePtr();
    files->removeFileHandler(&mFiles);
    // This only takes the default handler out of use: getDefaultHandler must still return it for
    // the call that puts it back.
    files->removeFileHandler(files->getDefaultHandler());
    // A fresh Answers also drops the nested load held in during, which would otherwise run inside
    // this callback too.
    answers = Answers();
    load("/Tumbel/Data/SN_R.xml");
    files->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY, files->getDefaultHandler());
    files->addFileHandler(0, &mFiles);
    EXPECT_EQ(std::vector<int32_t>{3}, answers.results);
    EXPECT_FALSE(WidgetHelper::isLoadInProgress("/Tumbel/Data/SN_R.xml"));
}

TEST_F(LayoutTest, TextureNamesAndSpacing) {
    put("SN_T.xml",
        "<Widget type=\"WT_LABEL\" texBGName=\"bg.png\" texName=\"first.png\"/>"
        "<Widget type=\"WT_LABEL\" texName=\"\" texOffName=\"off.png\"/>"
        "<Widget type=\"WT_LABEL\"/>"
        "<WidgetPrototype type=\"WT_LABEL\" texName=\"proto.png\"/>",
        "texturePath=\"/Tumbel/Textures/\" baseLayoutFile=\"/Tumbel/Data/SN_Gone.xml\"");
    std::vector<std::string> names;
    ASSERT_TRUE(WidgetHelper::getTextureNames("/Tumbel/Data/SN_T.xml", names));
    // Each widget here gives one name at most: texName is taken and texBGName is not, an empty
    // texName gives way to texOffName, and a widget without textures adds nothing. The prototype's
    // texture is left out, and the root's texturePath goes in front.
    EXPECT_EQ((std::vector<std::string>{"/Tumbel/Textures/first.png", "/Tumbel/Textures/off.png"}), names);
    // A failed call leaves the caller's list as it was, so the two names are still there.
    EXPECT_FALSE(WidgetHelper::getTextureNames("/Tumbel/Data/SN_Gone.xml", names));
    EXPECT_EQ(2u, names.size());

    EXPECT_FLOAT_EQ(0.75f, WidgetHelper::getSpacingScale());
    // The distance from the screen centre is scaled: 1000 - 640 = 360, 360 * 0.75 = 270, and 640 +
    // 270 = 910. The y value stays.
    EXPECT_EQ(Vector2(910, 10), WidgetHelper::pullTowardsCenter(Vector2(1000, 10), 0.75f));
    EXPECT_EQ(Vector2(1000, 10), WidgetHelper::pullTowardsCenter(Vector2(1000, 10), 1.2f));
    Widget_Label label(1, Vector2(1000, 10), Vector2(10, 10));
    WidgetHelper::pullTowardsCenter(&label);
    EXPECT_EQ(Vector2(910, 10), label.getLocalPosition2D());

    // Curtains are placed again where they stand.
    struct Counting : Widget_Label {
        using Widget_Label::Widget_Label;
        // The position does not change, so only a count can show that it was set. The override
        // still passes the call on to the base class.
        int sets = 0;
        void setLocalPosition2D(Vector2 const& p) override {
            ++sets;
            Widget_Label::setLocalPosition2D(p);
        }
    } left(1, Vector2(30, 40), Vector2(10, 10));
    WidgetHelper::setCurtainPositions(0.3f, &left, nullptr);
    EXPECT_EQ(1, left.sets);
    EXPECT_EQ(Vector2(30, 40), left.getLocalPosition2D());
}

TEST_F(LayoutTest, Bounds) {
    // A base chain deeper than 16 files ends there; the files found are applied.
    for (int i = 0; i < 20; ++i)
        put("SN_D" + std::to_string(i) + ".xml", "<Widget type=\"WT_LABEL\" id=\"" + std::to_string(i) + "\"/>",
            "baseLayoutFile=\"/Tumbel/Data/SN_D" + std::to_string(i + 1) + ".xml\"");
    CurveTestSupport::LogCapture log;
    load("/Tumbel/Data/SN_D0.xml");
    EXPECT_EQ(std::vector<int32_t>{1}, answers.results);
    // Each widget's id is the number of its file, so the last file applied is SN_D16: the opened
    // file plus 16 bases. SN_D17 is not reached.
    EXPECT_NE(nullptr, manager.getWidget(WidgetHelper::kMaxBaseDepth));
    EXPECT_EQ(nullptr, manager.getWidget(WidgetHelper::kMaxBaseDepth + 1));
    EXPECT_EQ(1, log.count("deeper than 16"));

    // At most 4,096 elements per load; the rest are logged once and skipped.
    manager.clearAndDestroyAllWidgets();
    std::string body;
    // The ids count up from 0, so the last widget within the limit has the id kMaxElementsPerLoad
    // - 1. The ten elements beyond it must cost one log line, not ten.
    for (int i = 0; i < WidgetHelper::kMaxElementsPerLoad + 10; ++i)
        body += "<Widget type=\"WT_GROUP\" id=\"" + std::to_string(i) + "\"/>";
    put("SN_Many.xml", body);
    load("/Tumbel/Data/SN_Many.xml");
    EXPECT_NE(nullptr, manager.getWidget(WidgetHelper::kMaxElementsPerLoad - 1));
    EXPECT_EQ(nullptr, manager.getWidget(WidgetHelper::kMaxElementsPerLoad));
    EXPECT_EQ(1, log.count("the rest skipped"));

    // An id past the largest a layout may give: the widget is built without it, and the
    // highest id (which screens walk up to) stays that of the others.
    manager.clearAndDestroyAllWidgets();
    put("SN_HugeId.xml", "<Widget type=\"WT_LABEL\" id=\"7\"/><Widget type=\"WT_LABEL\" id=\"2147483647\"/>");
    load("/Tumbel/Data/SN_HugeId.xml");
    EXPECT_NE(nullptr, manager.getWidget(7));
    // 2147483647 is the largest signed 32-bit value, so it still reads as a number and the id
    // limit has to stop it. Counting up to it would take two billion steps.
    EXPECT_LE(manager.getHighestWidgetId(), WidgetHelper::kMaxLayoutWidgetId);
    EXPECT_EQ(1, log.count("above the largest widget id"));
}

TEST_F(LayoutTest, SliderIconListSlideWheelAndMovingTextBox) {
    put("SN_K.xml",
        "<WidgetPrototype name=\"ranged\" type=\"WT_SLIDER\" minSlideVal=\"2\" maxSlideVal=\"12\"/>"
        "<Widget type=\"WT_SLIDER\" id=\"1\" prototype=\"ranged\" size=\"0 0 200 40\" slideStep=\"2.5\""
        " texStepName=\"s.png\" handleSize=\"0 0 40 0\" forceHandleAspect=\"2\" stepSize=\"0 0 8 8\""
        " handleAngle=\"90\"/>"
        "<Widget type=\"WT_SLIDER\" id=\"2\" size=\"0 0 200 40\" handleSizeMM=\"3 3\" handleSize=\"0 0 40 10\""
        " forceHandleAspect=\"4:0\"/>"
        "<Widget type=\"WT_ICON_LIST\" id=\"3\" iconSize=\"0 0 50 0\" forceIconAspect=\"1:1\" iconsPerRow=\"3\""
        " listHeight=\"0.5\" edgePadding=\"5\" iconPadding=\"2\" icon0=\"a.png\" icon2=\"c.png\""
        " justifyWidget=\"0 0\"/>"
        "<Widget type=\"WT_ICON_LIST\" id=\"4\" iconSize=\"0 0 50 50\" iconsPerRow=\"0\"/>"
        "<Widget type=\"WT_SLIDEWHEEL\" id=\"5\" uv_scale=\"0.5 2\" warp_uv=\"false\" paddingL=\"10\""
        " paddingR=\"2\" paddingT=\"4\"/>"
        "<Widget type=\"WT_MOVING_TEXT_BOX\" id=\"6\" size=\"0 0 300 40\" textMoveDirection=\"UP\""
        " textPaddingR=\"9\" speed=\"0.0000001\" bgBlendColorRGB=\"10 20 30\" textScale=\"0\" font=\"\"/>"
        "<Widget type=\"WT_MOVING_TEXT_BOX\" id=\"7\" textPadding=\"3\" speed=\"-12\" textColorRGB=\"1 2 3\""
        " textMoveDirection=\"right\" textScale=\"2\"/>",
        "texturePath=\"/Tumbel/Textures/\"");
    CurveTestSupport::LogCapture log;
    load("/Tumbel/Data/SN_K.xml");
    ASSERT_EQ(std::vector<int32_t>{1}, answers.results);

    // Slider: the prototype's range, the element's step, sizes and angle; a step texture
    // turns the marks on.
    auto* slider = static_cast<Widget_Slider*>(manager.getWidget(1));
    ASSERT_EQ(unsigned(WT_SLIDER), slider->getType());
    EXPECT_EQ(2.0f, slider->mMinValue);
    EXPECT_EQ(12.0f, slider->mMaxValue);
    EXPECT_EQ(2.5f, slider->mStep);
    EXPECT_TRUE(slider->mShowSteps);
    EXPECT_EQ(Vector2(40, 20), slider->mHandleSize);
    // The track is the slider's width less one handle: 200 - 40 = 160.
    EXPECT_EQ(160.0f, slider->mTrackLength);
    EXPECT_EQ(Vector2(8, 8), slider->mStepSize);
    EXPECT_NEAR(1.5707963f, slider->mHandleAngle, 1e-6f);
    // Millimetres convert to nothing here, so the screen size holds; a 4:0 aspect is skipped.
    auto* plain = static_cast<Widget_Slider*>(manager.getWidget(2));
    EXPECT_EQ(Vector2(40, 10), plain->mHandleSize);
    EXPECT_FALSE(plain->mShowSteps);
    EXPECT_EQ(1, log.count("\"forceHandleAspect\" is not a positive aspect ratio, skipped"));

    // Icon list: sizes in one call, icons up to the first gap, placed by its icon size.
    auto* icons = static_cast<Widget_IconList*>(manager.getWidget(3));
    EXPECT_EQ(Vector2(50, 50), icons->mIconSize);
    EXPECT_EQ(3, icons->mIconsPerRow);
    // Two edges of 5, three icons of 50 and two gaps of 2 make 164 wide. The height is a share of
    // the screen, 0.5 * 720 = 360.
    EXPECT_EQ(Vector2(2 * 5 + 3 * 50 + 2 * 2, 360), icons->getBaseSize());
    ASSERT_EQ(1u, icons->mIcons.size());
    EXPECT_EQ("/Tumbel/Textures/a.png", icons->mIcons[0].mTextureName);
    EXPECT_EQ(0, icons->mIcons[0].mID);
    // Justifying uses half an icon, 25 by 25, and not half of the 164 by 360 list, which would
    // give (82, 180).
    EXPECT_EQ(Vector2(25, 25), icons->getLocalPosition2D());
    auto* noRow = static_cast<Widget_IconList*>(manager.getWidget(4));
    EXPECT_EQ(1, noRow->mIconsPerRow);
    EXPECT_EQ(1, log.count("\"iconsPerRow\" is below one, skipped"));

    // Slide wheel: paddings kept as sums and a centre offset.
    auto* wheel = static_cast<Widget_SlideWheel*>(manager.getWidget(5));
    EXPECT_EQ(Vector2(0.5f, 2), wheel->mUVScale);
    EXPECT_FALSE(wheel->mWarpUV);
    // The sums are 10 + 2 = 12 and 4 + 0 = 4, the bottom padding being left out. The offset is
    // half the difference of two sides: (10 - 2) / 2 = 4 and (4 - 0) / 2 = 2.
    EXPECT_EQ(Vector2(12, 4), wheel->mPaddingSize);
    EXPECT_EQ(Vector2(4, 2), wheel->mPaddingOffset);
    EXPECT_FALSE(wheel->mTexture);

    // Moving text box: paddings only with "textPadding" or "textPaddingL"; a speed of
    // about 0 and a scale of 0 are ignored; the text colour falls back to black.
    struct Box {
        int id;
        int direction;
        // Box 6 gives only textPaddingR, which sets neither padding, while the textPadding of box
        // 7 sets both. A speed near 0 leaves the default, but a negative one is kept.
        float padding, speed, scale;
        Color text;
    } const boxes[] = {{6, Widget_MovingTextBox::Up, 0, Widget_MovingTextBox::DEFAULT_SPEED, 1, Color(0, 0, 0, 255)},
                       {7, Widget_MovingTextBox::Right, 3, -12, 2, Color(1, 2, 3, 255)}};
    for (Box const& b : boxes) {
        auto* box = static_cast<Widget_MovingTextBox*>(manager.getWidget(b.id));
        EXPECT_EQ(b.direction, box->mDirection) << b.id;
        EXPECT_EQ(b.padding, box->mPaddingL) << b.id;
        EXPECT_EQ(b.padding, box->mPaddingR) << b.id;
        EXPECT_EQ(b.speed, box->mSpeed) << b.id;
        EXPECT_EQ(b.scale, box->mTextScale) << b.id;
        EXPECT_EQ(b.text, box->mTextColor) << b.id;
        EXPECT_EQ("normal", box->getFontID()) << b.id;
    }
    EXPECT_EQ(Color(10, 20, 30, 255), static_cast<Widget_MovingTextBox*>(manager.getWidget(6))->mBGColor);
}

TEST_F(LayoutTest, ALabelsAlignmentPlacesItsText) {
    // The text is set before the alignment is read: it still lands against the box's side.
    put("SN_Aligned.xml",
        "<Widget type=\"WT_LABEL\" id=\"1\" size=\"0 0 200 50\" textNT=\"Music\" halign=\"right\"/>"
        "<Widget type=\"WT_LABEL\" id=\"2\" size=\"0 0 200 50\" textNT=\"Music\" halign=\"left\"/>"
        "<Widget type=\"WT_LABEL\" id=\"3\" size=\"0 0 200 50\" textNT=\"Music\"/>");
    load("/Tumbel/Data/SN_Aligned.xml");
    ASSERT_EQ(std::vector<int32_t>{1}, answers.results);
    // The text sits half the box width from the centre, 200 / 2 = 100, positive for left and
    // negative for right. Without halign it stays at 0. The entries follow the ids 1 to 3.
    float const expected[] = {-100.0f, 100.0f, 0.0f};
    for (int id = 1; id <= 3; ++id) {
        auto* label = dynamic_cast<Widget_Label*>(manager.getWidget(id));
        ASSERT_NE(nullptr, label);
        EXPECT_FLOAT_EQ(expected[id - 1], label->mTextOffset.x) << id;
    }
}
