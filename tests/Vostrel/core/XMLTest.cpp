/*
 * Runs the XML helpers and the XMLDocument_Vostrel wrapper over libxml2 trees built from text,
 * from scratch files and from fixture files. Attribute readers turn text into typed values and
 * fall back to defaults, iterators walk elements and attributes, and the save path writes a tree
 * that is loaded again. Node pointers belong to their document, so they are usable only until
 * cleanupDoc or the wrapper's destructor releases it. The file-based tests also depend on the
 * working directory, which the last fixture changes and restores.
 */
#include "Vostrel/core/XML.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/XMLDocument_Vostrel.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vostrel;

namespace {

// Parses a document for the length of a test.
struct Doc {
    // An empty root name selects the overload that accepts any root element. The parameter hides
    // the member of the same name, hence this->root. The node points into the tree, so it must not
    // be used after the Doc is gone.
    explicit Doc(std::string const& text, std::string const& root = std::string()) {
        this->root = root.empty()
                         ? XML::loadDocMemory(text.data(), static_cast<unsigned>(text.size()), doc)
                         : XML::loadDocMemory(text.data(), static_cast<unsigned>(text.size()), root, doc);
    }
    ~Doc() { XML::cleanupDoc(doc); }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = nullptr;
};

TEST(XMLTest, AttributeReaders) {
    Doc d("<E i='42x' f='2.5e1' neg='-7' big='99999999999' v='1.5 -2' half='7' r='1 2 3 4' c='300 -5 10' "
          "rgba='1 2 3 4' sc='0.5 0.5' sc3='0.5 0.5 10' sc4='0.25 0.75 -3 8' x='3' y='4' s='text &amp; "
          "more'/>");
    ASSERT_NE(d.root, nullptr);
    xmlNodePtr e = d.root;
    // Number parsing stops at the first character that does not fit, so "42x" is 42. Text with no
    // leading number gives 0, and an integer that is too large stops at the int maximum.
    EXPECT_EQ(XML::parseInt(e, "i"), 42);
    EXPECT_EQ(XML::parseInt(e, "neg"), -7);
    EXPECT_EQ(XML::parseInt(e, "big"), 2147483647);
    EXPECT_EQ(XML::parseInt(e, "missing"), 0);
    EXPECT_FLOAT_EQ(XML::parseFloat(e, "f"), 25.0f);
    EXPECT_FLOAT_EQ(XML::parseFloat(e, "s"), 0.0f);
    EXPECT_EQ(XML::parseString(e, "s"), "text & more");
    EXPECT_EQ(XML::parseString(e, "missing"), "");
    EXPECT_TRUE(XML::attrExists(e, "s"));
    // Attribute names are case-sensitive.
    EXPECT_FALSE(XML::attrExists(e, "S"));
    EXPECT_EQ(XML::parseVector2(e, "v"), Vector2(1.5f, -2.0f));
    // A missing second number reads as 0. The next line uses the overload that takes x and y from
    // two separate attributes.
    EXPECT_EQ(XML::parseVector2(e, "half"), Vector2(7.0f, 0.0f));
    EXPECT_EQ(XML::parseVector2(e, "x", "y"), Vector2(3.0f, 4.0f));
    EXPECT_EQ(XML::parseRect(e, "r"), Rect(1, 2, 3, 4));
    EXPECT_EQ(XML::parseRect(e, "missing"), Rect());
    // Parts are limited to 0..255 and alpha is 255; only the RGBA reader takes a fourth number
    // from the text.
    EXPECT_EQ(XML::parseColor8bit(e, "c"), Color(255, 0, 10, 255));
    EXPECT_EQ(XML::parseColor8bit(e, "missing"), Color(0, 0, 0, 255));
    EXPECT_EQ(XML::parseColor8bitRGBA(e, "rgba"), Color(1, 2, 3, 4));

    // The first two numbers are the relative part, and the third and fourth are the x and y
    // offsets. With three numbers only the x offset is set and y stays 0.
    struct {
        char const* attr;
        Vector2 relative, offset;
    } coords[] = {
        {"sc", {0.5f, 0.5f}, {0, 0}},
        {"sc3", {0.5f, 0.5f}, {10, 0}},
        {"sc4", {0.25f, 0.75f}, {-3, 8}},
        {"missing", {0, 0}, {0, 0}},
    };
    for (auto const& c : coords) {
        ScreenCoord sc = XML::parseScreenCoord(e, c.attr);
        EXPECT_EQ(sc.mRelative, c.relative) << c.attr;
        EXPECT_EQ(sc.mOffset, c.offset) << c.attr;
    }
    // A null element reads as missing.
    EXPECT_EQ(XML::parseInt(nullptr, "i"), 0);
}

TEST(XMLTest, FlagsAndAspectRatios) {
    // Just these spellings of true and yes count. Anything else, including "1" and the mixed-case
    // "tRue", reads as false.
    struct {
        char const* text;
        bool value;
    } flags[] = {{"true", true}, {"True", true}, {"TRUE", true}, {"yes", true},   {"Yes", true},
                 {"YES", true},  {"1", false},   {"on", false},  {"tRue", false}, {"", false}};
    for (auto const& f : flags) {
        Doc d(std::string("<E b='") + f.text + "'/>");
        EXPECT_EQ(XML::parseBool(d.root, "b"), f.value) << f.text;
    }
    // The number before the colon is divided by the one after it. With nothing after the colon,
    // "4:" is 4; with nothing before it, ":9" is 1. A zero divisor gives 0 rather than infinity.
    struct {
        char const* text;
        float value;
    } ratios[] = {{"16:9", 16.0f / 9.0f}, {"1.5", 1.5f}, {"4:", 4.0f}, {":9", 1.0f}, {"4:0", 0.0f}};
    for (auto const& r : ratios) {
        Doc d(std::string("<E a='") + r.text + "'/>");
        EXPECT_FLOAT_EQ(XML::parseAspectRatio(d.root, "a"), r.value) << r.text;
    }
}

TEST(XMLTest, PropertyListsRoundTripAsStrings) {
    Doc d("<E><Property name='a' value='1'/><Other name='x' value='y'/><Property name='a' value='second'/>"
          "<Property name='b' value='0.5 2'/></E>");
    PropertyList list;
    XML::parsePropertyList(d.root, list);
    // Elements with other names are skipped, and a repeated name overwrites the earlier value, so
    // four children leave two entries.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list["a"].asString(), "second");
    EXPECT_EQ(list["b"].asVector2(), Vector2(0.5f, 2.0f));

    PropertyList typed;
    typed.setValueForKey("n", Property(3));
    typed.setValueForKey("v", Property(Vector2(1.5f, -2.0f)));
    // These characters have to be escaped on writing and restored on reading for the comparison
    // below to hold.
    typed.setValueForKey("s", Property("text <&>"));
    xmlDocPtr out = nullptr;
    xmlNodePtr root = XML::newDoc("Root", out);
    ASSERT_NE(root, nullptr);
    XML::newPropertyList(root, typed, "Props");
    XML::newVector2(root, "pos", Vector2(1.5f, -2.0f));
    XML::newString(root, "name", "level one");

    TestSupport::ScratchFolder scratch("vostrel-xml");
    std::string const& dir = scratch.path();
    ASSERT_TRUE(XML::saveDoc(dir + "/out.xml", out));
    // Releases the tree that root points into, so from here on only the saved file is used.
    XML::cleanupDoc(out);

    xmlDocPtr back = nullptr;
    xmlNodePtr backRoot = XML::loadDoc(dir + "/out.xml", "Root", back);
    ASSERT_NE(backRoot, nullptr);
    // Vectors are written with six decimals, so the text differs from the input although the value
    // is the same.
    EXPECT_EQ(XML::parseString(backRoot, "pos"), "1.500000 -2.000000");
    EXPECT_EQ(XML::parseString(backRoot, "name"), "level one");
    PropertyList read;
    XML::parsePropertyList(XML::getNode(backRoot, "Props"), read);
    ASSERT_EQ(read.size(), typed.size());
    for (auto const& entry : typed) {
        ASSERT_TRUE(read.keyExists(entry.first));
        // The file carries no type information: the int and the vector come back as strings, and
        // only their text form survives the round trip.
        EXPECT_EQ(read[entry.first].getType(), PT_String);
        EXPECT_EQ(read[entry.first].asString(), entry.second.asString());
    }
    XML::cleanupDoc(back);
}

TEST(XMLTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TestSupport::ScratchFolder scratch("vostrel-xml-save");
    {
        // The inner block closes the stream, so the old text is on disk before the save is tried.
        std::ofstream old("level.xml");
        old << "old";
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = XML::newDoc("Objects", doc);
    // The padding makes the document far larger than the 64-byte limit, so the write is sure to
    // hit it.
    XML::newString(root, "padding", std::string(4096, 'x'));
    // Writes beyond 64 bytes fail; a missing folder fails too.
    bool saved = true;
    {
        // The limit lasts only for this block. The result is carried out and checked afterwards,
        // when gtest can write its report without the limit and the later save can succeed.
        TestSupport::FileSizeLimit limit(64);
        saved = XML::saveDoc("level.xml", doc);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(XML::saveDoc("missing/level.xml", doc));
    std::ifstream in("level.xml");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ("old", text);
    EXPECT_FALSE(TestSupport::leftoverTemporaries("."));
    // A save that succeeds replaces the file whole.
    EXPECT_TRUE(XML::saveDoc("level.xml", doc));
    XML::cleanupDoc(doc);
    xmlDocPtr back = nullptr;
    EXPECT_NE(nullptr, XML::loadDoc("level.xml", "Objects", back));
    XML::cleanupDoc(back);
}

TEST(XMLTest, WrongRootOrBrokenTextIsRefused) {
    // In turn: a wrong root name, a mismatched closing tag, text without markup, and empty input.
    for (std::string text : {"<Other/>", "<Level><unclosed></Level>", "not xml", ""}) {
        // A non-null marker that is never dereferenced. Finding null afterwards proves that the
        // failed load reset the output.
        xmlDocPtr doc = reinterpret_cast<xmlDocPtr>(1);
        EXPECT_EQ(XML::loadDocMemory(text.data(), static_cast<unsigned>(text.size()), "Level", doc), nullptr);
        EXPECT_EQ(doc, nullptr) << text;
        XMLDocument_Vostrel d(text.data(), static_cast<unsigned>(text.size()), "Level");
        EXPECT_FALSE(d.isLoaded());
    }
    std::string ok = "<Level/>";
    XMLDocument_Vostrel d(ok.data(), static_cast<unsigned>(ok.size()), "Level");
    EXPECT_TRUE(d.isLoaded());
    xmlDocPtr doc = nullptr;
    EXPECT_EQ(XML::loadDoc("/no/such/file.xml", doc), nullptr);
}

// The text names an outside DTD, an outside file as an entity, and a parameter entity that would
// pull the DTD in a second way. Parsing must succeed without any of their contents reaching the
// tree.
TEST(XMLTest, ExternalEntitiesAndDtdsAreNeverLoaded) {
    TestSupport::ScratchFolder scratch("vostrel-xml");
    std::string const& dir = scratch.path();
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the parser could look for them.
    std::ofstream(dir + "/secret.txt") << "TOPSECRET";
    std::ofstream(dir + "/ext.dtd") << "<!ENTITY fromdtd 'DTDSECRET'>";
    std::string text = "<?xml version='1.0'?>\n"
                       "<!DOCTYPE Root SYSTEM 'file://" +
                       dir +
                       "/ext.dtd' [\n"
                       "  <!ENTITY secret SYSTEM 'file://" +
                       dir +
                       "/secret.txt'>\n"
                       "  <!ENTITY % param SYSTEM 'file://" +
                       dir +
                       "/ext.dtd'>\n"
                       "  %param;\n"
                       "]>\n"
                       "<Root a='&fromdtd;'><Text>&secret;</Text><T2>&fromdtd;</T2></Root>";
    XMLDocument_Vostrel d(text.data(), static_cast<unsigned>(text.size()), "Root");
    ASSERT_TRUE(d.isLoaded());
    {
        xmlChar* dump = nullptr;
        int size = 0;
        // libxml2 allocates this buffer, so it is copied into a string and then released with
        // xmlFree. The dump covers the whole document, including places the readers below do not
        // visit.
        xmlDocDumpMemory(d.getDocument(), &dump, &size);
        std::string all(reinterpret_cast<char*>(dump), static_cast<size_t>(size));
        xmlFree(dump);
        EXPECT_EQ(all.find("TOPSECRET"), std::string::npos);
        EXPECT_EQ(all.find("DTDSECRET"), std::string::npos);
        // Whether the node yields a value is left open; only the absence of the file's text is
        // required.
        Property value("unchanged");
        d.getIteratorTo("Text").getNodeValue(value);
        EXPECT_EQ(value.asString().find("TOPSECRET"), std::string::npos);
        EXPECT_EQ(XML::parseString(d.getRootNode(), "a").find("DTDSECRET"), std::string::npos);
    }
}

TEST(XMLTest, SearchAndIterationFollowDocumentOrder) {
    Doc d("<R>\n"
          "  <A/>\n"
          "  <!-- a comment is not an element -->\n"
          "  <B><C id='inB'/></B>\n"
          "  <C id='third'/>\n"
          "  <C id='fourth'>text inside</C>\n"
          "  <D/>\n"
          "</R>");
    ASSERT_NE(d.root, nullptr);
    // Depth first: the child of B comes before the later sibling C.
    EXPECT_EQ(XML::parseString(XML::getNode(d.root, "C"), "id"), "inB");
    EXPECT_EQ(XML::getNode(d.root, "R"), nullptr); // the element itself is not examined
    EXPECT_EQ(XML::getNode(d.root, "Z"), nullptr);

    std::vector<std::string> names;
    // Child iteration visits elements only. The line breaks and the comment are nodes in the tree
    // too, but they do not appear in the list.
    for (XMLDocument_Vostrel::Iterator it = XMLDocument_Vostrel::Iterator(d.root).getChildIterator();
         it.isValid(); ++it)
        names.push_back(it.getNodeName());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "C", "D"}));

    // A named iterator starts on its element whatever its name, then visits
    // only the following siblings with the name.
    names.clear();
    for (XMLDocument_Vostrel::NamedIterator it(XML::getNode(d.root, "B"), "C"); it.isValid(); ++it) {
        // B has no id attribute and a failed read leaves the target alone, so "none" shows up in
        // its entry.
        Property id("none");
        it.getAttribute("id", id);
        names.push_back(it.getNodeName() + ":" + id.asString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B:none", "C:third", "C:fourth"}));

    XMLDocument_Vostrel::Iterator root(d.root);
    // Looks at direct children only, so it starts at "third". The descendant search that follows
    // goes down into B first and finds "inB".
    XMLDocument_Vostrel::NamedIterator cs = root.getChildNamedIterator("C");
    EXPECT_EQ(XML::parseString(cs.getElement(), "id"), "third");
    EXPECT_EQ(
        XML::parseString(
            XMLDocument_Vostrel::NamedIterator(d.root, "x").getNamedIteratorToDescendant("C").getElement(),
            "id"),
        "inB");

    Property value("unchanged");
    // This C element is empty, so there is no text to read. The call returns false and leaves the
    // property as it was.
    EXPECT_FALSE(cs.getNodeValue(value));
    EXPECT_FALSE(cs.getAttribute("nope", value));
    EXPECT_EQ(value.asString(), "unchanged");
    ++cs;
    ASSERT_TRUE(cs.getNodeValue(value));
    EXPECT_EQ(value.asString(), "text inside");
    // Past the last match the iterator may still be asked for attributes or children; it answers
    // false or an invalid iterator.
    ++cs;
    EXPECT_TRUE(cs.isEnd());
    EXPECT_FALSE(cs.getAttribute("id", value));
    EXPECT_FALSE(cs.getChildIterator().isValid());
}

TEST(XMLTest, AttributeIteratorWalksInDocumentOrder) {
    Doc d("<E z='1' a='two' m='3'/>");
    std::vector<std::string> seen;
    for (XMLDocument_Vostrel::AttributeIterator it(d.root); it.isValid(); ++it)
        seen.push_back(it.getName() + "=" + it.getValue().asString());
    // The order is that of the source text, not alphabetical.
    EXPECT_EQ(seen, (std::vector<std::string>{"z=1", "a=two", "m=3"}));
    EXPECT_EQ(XMLDocument_Vostrel::AttributeIterator(d.root).getValue().getType(), PT_String);
}

class FileDocumentTest : public ::testing::Test {
protected:
    // The callback data points to a bool that tells whether the document loaded. It is copied at
    // once, so the pointer is not kept.
    void onLoaded(void* data) { answers.push_back(*static_cast<bool*>(data)); }
    // The callback is bound to this fixture object, so it must not be called after the test has
    // ended.
    SharedPtr<Callback> callback() { return CreateMemberCallbackPtr(*this, &FileDocumentTest::onLoaded); }
    // The working directory is saved before it is changed. Without TUMBEL_FIXTURES the fixture
    // path is relative, so the tests must then be started from the folder that contains
    // tests/fixtures.
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        mOldCwd = cwd;
        char const* fixtures = std::getenv("TUMBEL_FIXTURES");
        ASSERT_EQ(::chdir((std::string(fixtures ? fixtures : "tests/fixtures") + "/files").c_str()), 0);
    }
    // The working directory belongs to the whole process, so leaving it changed would break
    // relative paths in later tests.
    void TearDown() override { ASSERT_EQ(::chdir(mOldCwd.c_str()), 0); }
    std::vector<bool> answers;
    std::string mOldCwd;
};

TEST_F(FileDocumentTest, ReadsThroughTheFileManagerAndReportsTheRoot) {
    {
        // Without a root name any root element is accepted.
        XMLDocument_Vostrel any("/Tumbel/Data/plain.xml", callback());
        EXPECT_TRUE(any.isLoaded());
        EXPECT_EQ(XML::parseString(any.getRootNode(), "kind"), "plain");
    }
    XMLDocument_Vostrel right("/Tumbel/Data/plain.xml", "Root", callback());
    XMLDocument_Vostrel wrong("/Tumbel/Data/plain.xml", "Level", callback());
    XMLDocument_Vostrel missing("/Tumbel/Data/none.xml", "Root", callback());
    // An empty callback pointer is allowed: the document loads and no answer is recorded.
    XMLDocument_Vostrel silent("/Tumbel/Data/plain.xml", "Root", SharedPtr<Callback>());
    EXPECT_TRUE(right.isLoaded());
    EXPECT_FALSE(wrong.isLoaded());
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_TRUE(silent.isLoaded());
    // One answer for each document with a callback, in order of construction: any, right, wrong,
    // missing. Failures are reported too, both for a wrong root and for a file that does not
    // exist.
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}));
}

} // namespace
