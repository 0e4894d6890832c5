#include "launchfilerecovery.h"

#include "addonstructure.h"
#include "declaredencoding.h"
#include "launchfilereader.h"
#include "launchformat.h"
#include "markuplimits.h"
#include "markupscanner.h"
#include "xmlnames.h"

#include <QHash>
#include <QSet>
#include <QStringEncoder>

#include <limits>
#include <optional>
#include <vector>

namespace {

using launchformat::isVocabulary;
using launchformat::isXmlSpace;
using launchformat::sameLabel;
using markup::copyCharacterData;
using markup::firstNonBlank;
using markup::Kind;
using markup::Scanner;
using markup::Token;

const QString RootName = launchformat::RootElement.toString();
const QString EntryName = launchformat::Entry.toString();

// What the repair asks of an element's name, worked out once per name: a launch file repeats a
// handful of names thousands of times.
struct NameKind
{
    bool entry = false; // "Launch.Addon" in any letter case
    bool root = false; // "SimBase.Document" in any letter case
    bool vocabulary = false; // a name of the launch file's format
};

class NameKinds
{
public:
    NameKind of(QStringView name)
    {
        for (const Known &known : m_known) {
            if (known.name == name)
                return known.kind;
        }
        NameKind kind;
        kind.entry = sameLabel(name, EntryName);
        kind.root = sameLabel(name, RootName);
        kind.vocabulary = isVocabulary(name);
        // A file of ever new names costs a bounded search per name.
        if (m_known.size() < MaxKnown)
            m_known.push_back({ name, kind });
        return kind;
    }

private:
    static constexpr size_t MaxKnown = 32;
    struct Known
    {
        QStringView name; // in the text
        NameKind kind;
    };
    std::vector<Known> m_known;
};

// ---------------------------------------------------------------------------------------------
// First pass: which start tag each end tag closes, and whether XML would accept the file at all.
// An end tag closes the innermost open element of its name (of its name in other letter case
// when there is none); the elements above it were never closed.

enum class Closing : unsigned char {
    OpenAtEnd, // still open where the file ends: cut off by the end, or its end tag is missing
    Closed, // an end tag closes it (or it closes itself)
    PassedOver, // an end tag of an element around it came first: its own end tag is missing
};

// The tokens the first pass read, eight bytes each, so that the second pass reads them again
// without scanning the text again. Only what the second pass uses is kept: a start tag's Type
// and version are read again where they are wanted.
class Tokens
{
public:
    explicit Tokens(QStringView text)
        : m_text(text)
    {
        // Launch files hold a token per ten to twenty characters: room made once, not grown.
        m_tokens.reserve(size_t(text.size() / 8 + 16));
    }

    // plainText: a text token whose character data is copied as it stands.
    void add(const Token &token, bool plainText)
    {
        Stored stored;
        stored.begin = quint32(token.begin);
        stored.kindAndFlags = quint8(quint8(token.kind) | (token.selfClosing ? SelfClosing : 0)
            | (token.malformed ? Malformed : 0) | (token.cutOff ? CutOff : 0)
            | (plainText ? PlainText : 0));
        if (!token.name.isNull()) {
            stored.kindAndFlags |= Named;
            // A longer name is measured again, and an end tag's name that stands after many
            // blanks is found again.
            stored.nameLength = quint16(std::min<qsizetype>(token.name.size(), FarName));
            stored.nameOffset = quint8(
                std::min<qsizetype>(token.name.data() - m_text.data() - token.begin, FarOffset));
        }
        m_tokens.push_back(stored);
        m_end = token.end;
    }

    size_t size() const { return m_tokens.size(); }

    Token at(size_t i, bool *plainText) const
    {
        const Stored &stored = m_tokens[i];
        Token token;
        token.kind = Kind(stored.kindAndFlags & KindBits);
        token.begin = stored.begin;
        token.end = i + 1 < m_tokens.size() ? qsizetype(m_tokens[i + 1].begin) : m_end;
        token.selfClosing = stored.kindAndFlags & SelfClosing;
        token.malformed = stored.kindAndFlags & Malformed;
        token.cutOff = stored.kindAndFlags & CutOff;
        *plainText = stored.kindAndFlags & PlainText;
        if (stored.kindAndFlags & Named) {
            qsizetype name = token.begin + stored.nameOffset;
            if (stored.nameOffset == FarOffset) {
                Q_ASSERT(token.kind == Kind::EndTag);
                name = token.begin + 2;
                while (isXmlSpace(m_text[name].unicode()))
                    ++name;
            }
            const qsizetype length
                = stored.nameLength == FarName ? xmlNameLength(m_text, name) : stored.nameLength;
            token.name = m_text.sliced(name, length);
        }
        return token;
    }

private:
    // The kind in the low three bits, the marks above them.
    enum Bits : quint8 {
        KindBits = 0x07,
        SelfClosing = 0x08,
        Malformed = 0x10,
        CutOff = 0x20,
        PlainText = 0x40,
        Named = 0x80,
    };
    static_assert(int(Kind::End) <= KindBits);
    static constexpr quint16 FarName = 0xFFFF;
    static constexpr quint8 FarOffset = 0xFF;
    struct Stored
    {
        quint32 begin = 0;
        quint16 nameLength = 0;
        quint8 nameOffset = 0; // from begin
        quint8 kindAndFlags = 0;
    };
    static_assert(sizeof(Stored) == 8);

    QStringView m_text;
    std::vector<Stored> m_tokens;
    qsizetype m_end = 0;
};

struct Pairing
{
    explicit Pairing(QStringView text)
        : tokens(text)
    { }

    Tokens tokens;
    // Per start tag, in file order.
    std::vector<Closing> closed;
    // Per end tag, in file order: the number of the start tag it closes, or -1.
    std::vector<qsizetype> closes;
    qsizetype firstDamage = -1;
    bool anyRootTag = false; // a "SimBase.Document" start tag anywhere

    void damage(qsizetype at)
    {
        if (firstDamage < 0 || at < firstDamage)
            firstDamage = at;
    }
};

qsizetype lastNonSpace(QStringView text)
{
    qsizetype at = text.size();
    while (at > 0 && isXmlSpace(text[at - 1].unicode()))
        --at;
    return std::max<qsizetype>(0, at - 1);
}

Pairing pairTags(QStringView text, bool prefixesChecked, NameKinds &names)
{
    struct Open
    {
        QStringView name;
        qsizetype number;
        qsizetype begin;
    };
    Pairing pairing(text);
    std::vector<Open> open;
    // The places in open of the entries and document elements still open, innermost last: their
    // end tags close them however deep the elements left open inside them lie.
    std::vector<size_t> openEntries;
    std::vector<size_t> openRoots;
    const auto popOpen = [&] {
        open.pop_back();
        for (std::vector<size_t> *places : { &openEntries, &openRoots }) {
            if (!places->empty() && places->back() >= open.size())
                places->pop_back();
        }
    };
    int topLevelElements = 0;
    Scanner scanner(text, prefixesChecked);
    for (Token token = scanner.next(); token.kind != Kind::End; token = scanner.next()) {
        if (token.malformed)
            pairing.damage(token.begin);
        bool plainText = false;
        switch (token.kind) {
        case Kind::Text: {
            const QStringView run = text.sliced(token.begin, token.end - token.begin);
            const qsizetype bad = copyCharacterData(run, nullptr, false, false, &plainText);
            if (bad >= 0)
                pairing.damage(token.begin + bad);
            if (open.empty() && !isXmlSpace(run))
                pairing.damage(token.begin + firstNonBlank(run));
            break;
        }
        case Kind::StartTag: {
            if (token.cutOff)
                break;
            const NameKind kind = names.of(token.name);
            if (kind.root)
                pairing.anyRootTag = true;
            if (open.empty() && topLevelElements++ > 0)
                pairing.damage(token.begin); // a second document element, or content after one
            const qsizetype number = qsizetype(pairing.closed.size());
            pairing.closed.push_back(token.selfClosing ? Closing::Closed : Closing::OpenAtEnd);
            if (!token.selfClosing) {
                if (kind.entry)
                    openEntries.push_back(open.size());
                else if (kind.root)
                    openRoots.push_back(open.size());
                open.push_back({ token.name, number, token.begin });
            }
            break;
        }
        case Kind::EndTag: {
            // Entries whose end tags are all missing pile up here; an end tag is looked for no
            // deeper than the reader nests, so that each costs a bounded search.
            qsizetype match = -1;
            const qsizetype deepest
                = std::max<qsizetype>(0, qsizetype(open.size()) - MaxLaunchFileDepth);
            for (qsizetype i = qsizetype(open.size()) - 1; i >= deepest && match < 0; --i) {
                if (open[size_t(i)].name == token.name)
                    match = i;
            }
            for (qsizetype i = qsizetype(open.size()) - 1; i >= deepest && match < 0; --i) {
                if (open[size_t(i)].name.compare(token.name, Qt::CaseInsensitive) == 0) {
                    match = i;
                    pairing.damage(token.begin);
                }
            }
            // An entry's or the document element's end tag closes the innermost one open, below
            // any number of elements left open in it: those cost only the entry they are in.
            if (match < 0) {
                const NameKind kind = names.of(token.name);
                const std::vector<size_t> *places = kind.entry ? &openEntries
                    : kind.root                                ? &openRoots
                                                               : nullptr;
                if (places && !places->empty()) {
                    match = qsizetype(places->back());
                    if (open[places->back()].name != token.name)
                        pairing.damage(token.begin);
                }
            }
            if (match < 0) {
                pairing.damage(token.begin);
                pairing.closes.push_back(-1);
                break;
            }
            while (qsizetype(open.size()) - 1 > match) {
                pairing.damage(open.back().begin);
                pairing.closed[size_t(open.back().number)] = Closing::PassedOver;
                popOpen();
            }
            pairing.closed[size_t(open.back().number)] = Closing::Closed;
            pairing.closes.push_back(open.back().number);
            popOpen();
            break;
        }
        case Kind::Cdata:
            if (open.empty())
                pairing.damage(token.begin);
            break;
        case Kind::Declaration:
        case Kind::Comment:
        case Kind::Instruction:
        case Kind::End:
            break;
        }
        pairing.tokens.add(token, plainText);
    }
    if (!open.empty())
        pairing.damage(lastNonSpace(text));
    return pairing;
}

// ---------------------------------------------------------------------------------------------
// Second pass: writes the repaired document, which the XML reader then reads. A file without
// damage is written so that it reads to exactly the nodes it reads to as it stands.

// The repaired document, written as UTF-8 while it is made, so that it is the XML reader's input
// as it stands. Its room grows in large steps, the bytes after size() being room only.
class Utf8Output
{
public:
    void reserve(qsizetype bytes) { makeRoom(bytes); }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Drops what was written from size on.
    void truncate(qsizetype size) { m_size = std::min(m_size, size); }

    Utf8Output &operator+=(QStringView text)
    {
        makeRoom(3 * text.size()); // the most UTF-8 that UTF-16 takes
        char *out = m_bytes.data() + m_size;
        const char16_t *in = text.utf16();
        const qsizetype length = text.size();
        // Markup and most character data are ASCII: copied as they are.
        qsizetype i = 0;
        for (; i < length && in[i] < 0x80; ++i)
            out[i] = char(in[i]);
        char *end = out + i;
        if (i < length)
            end = m_encoder.appendToBuffer(end, text.sliced(i));
        m_size = end - m_bytes.constData();
        return *this;
    }
    Utf8Output &operator+=(char16_t c) { return *this += QStringView(&c, 1); }

    // Text before all that was written.
    void prepend(QStringView text)
    {
        const QByteArray bytes = text.toUtf8();
        m_bytes.insert(0, bytes);
        m_size += bytes.size();
    }

    QByteArray take()
    {
        m_bytes.resize(m_size);
        m_size = 0;
        return std::move(m_bytes);
    }

private:
    void makeRoom(qsizetype more)
    {
        if (m_bytes.size() - m_size < more)
            m_bytes.resize(std::max(2 * m_bytes.size(), m_size + more));
    }

    QByteArray m_bytes;
    qsizetype m_size = 0;
    QStringEncoder m_encoder { QStringEncoder::Utf8 };
};

// Character data waiting to be written: a run of the text as it stands, until a second piece or
// an escape makes it a copy of its own.
class PendingText
{
public:
    QStringView text() const { return m_copied ? QStringView(m_copy) : m_run; }
    void append(QStringView run)
    {
        if (!m_copied && m_run.isEmpty())
            m_run = run;
        else
            *copy() += run;
    }
    // The copy, to append to.
    QString *copy()
    {
        if (!m_copied) {
            m_copy.resize(0);
            m_copy += m_run;
            m_copied = true;
        }
        return &m_copy;
    }
    void clear()
    {
        m_run = {};
        m_copied = false;
    }

private:
    QStringView m_run;
    QString m_copy; // its room is kept for the next copy
    bool m_copied = false;
};

class Repair
{
public:
    Repair(QStringView text, qsizetype sizeEstimate, bool prefixesChecked, const Pairing &pairing,
        NameKinds &names)
        : m_text(text)
        , m_sizeEstimate(sizeEstimate)
        , m_prefixesChecked(prefixesChecked)
        , m_pairing(pairing)
        , m_names(names)
        , m_damaged(pairing.firstDamage >= 0)
        , m_firstDamage(pairing.firstDamage)
    { }

    void run();
    // The repaired document as UTF-8, for the XML reader; the repair's own copy goes.
    QByteArray takeDocument();

    bool rootFound = false;
    QString rootName;
    bool foundElement = false;
    bool foundVocabulary = false;
    // The repaired document would hold more nodes than the reader takes: the repair stopped.
    bool tooManyNodes = false;
    qsizetype firstDamage() const { return m_firstDamage; }

private:
    enum class Region { Header, LaterHeader, Entries };
    enum class Ending { EndTag, NextTag, EndOfFile };

    struct Open
    {
        QStringView name; // in the text
        qsizetype number = 0; // of its start tag
        qsizetype begin = 0; // of its start tag in the text
        qsizetype outStart = 0; // of its start tag in the output
        bool closed = false; // an end tag closes it
        bool entry = false;
        // Its end tag is missing, and it holds a value: it ends where the next element begins.
        // (An unknown element still open where the file ends may be a container cut off there.)
        bool leaf = false;
        bool dropped = false;
        bool hasChild = false; // a child element started in it
        int keptChildren = 0;
    };

    void damage(qsizetype at)
    {
        if (m_firstDamage < 0 || at < m_firstDamage)
            m_firstDamage = at;
    }
    void startTag(const Token &token, qsizetype number);
    void topLevelElement(const Token &token, qsizetype number);
    void endTag(const Token &token, qsizetype closes);
    void text(const Token &token, bool plainText);
    void other(const Token &token);
    void rootStart(const Token &token);
    void rootEnd();
    void openElement(const Token &token, qsizetype number, bool dropped);
    void close(Ending ending);
    void flushPending(bool trim);
    void clearPending()
    {
        m_pending.clear();
        m_pendingBegin = -1;
    }
    void openGroup(qsizetype begin);
    void closeGroup();
    Utf8Output &out() { return m_out; }

    QStringView m_text;
    const qsizetype m_sizeEstimate; // of the document in bytes
    const bool m_prefixesChecked;
    const Pairing &m_pairing;
    NameKinds &m_names;
    const bool m_damaged;
    qsizetype m_firstDamage;
    Utf8Output m_out;
    std::vector<Open> m_open;
    // The character data of the innermost open element since its last child, not yet written, and
    // where its first non-blank character stands. Only the innermost element holds any: a child's
    // start writes or drops what its parent held, and an element's end writes what it held.
    PendingText m_pending;
    qsizetype m_pendingBegin = -1;
    QString m_rootTag;
    // The document element's start tag stands at the start of m_out (it came before any output).
    bool m_rootTagWritten = false;
    bool m_insideRoot = false;
    bool m_topLevelSeen = false;
    bool m_entrySeen = false;
    Region m_region = Region::Header;
    QSet<QString> m_headerNames; // of the first header, lower case
    QSet<QString> m_regionNames; // of the header being read, lower case
    // Children that stand without their entry's start tag, gathered into a new entry.
    bool m_groupOpen = false;
    bool m_groupHasChild = false;
    qsizetype m_groupStart = 0;
    QSet<QString> m_groupNames;
    // Elements, comments, CDATA sections and instructions written so far (text between them
    // not counted): never more than the reader's limit.
    qsizetype m_nodes = 0;
};

void Repair::run()
{
    // The repaired document is about as long as the file it comes from.
    m_out.reserve(m_sizeEstimate + 64);
    qsizetype startNumber = 0;
    qsizetype endNumber = 0;
    const Tokens &tokens = m_pairing.tokens;
    for (size_t i = 0; i < tokens.size(); ++i) {
        bool plainText = false;
        const Token token = tokens.at(i, &plainText);
        switch (token.kind) {
        case Kind::StartTag:
            if (!token.cutOff)
                startTag(token, startNumber++);
            break;
        case Kind::EndTag:
            endTag(token, m_pairing.closes[size_t(endNumber++)]);
            break;
        case Kind::Text:
            text(token, plainText);
            break;
        default:
            other(token);
            break;
        }
        if (m_nodes > MaxLaunchFileElements) {
            tooManyNodes = true;
            return;
        }
    }
    while (!m_open.empty())
        close(Ending::EndOfFile);
    closeGroup();
}

QByteArray Repair::takeDocument()
{
    if (!m_rootTagWritten)
        m_out.prepend(rootFound ? m_rootTag : u'<' + RootName + u'>');
    m_out += u"</";
    m_out += rootFound ? rootName : RootName;
    m_out += u'>';
    return m_out.take();
}

void Repair::startTag(const Token &token, qsizetype number)
{
    // An element whose end tag is missing ends where the next element begins; an entry whose
    // end tag is missing, where the next entry or document element begins.
    const NameKind kind = m_names.of(token.name);
    const bool entryOrRoot = kind.entry || kind.root;
    while (!m_open.empty() && !m_open.back().closed
        && (m_open.back().leaf || (m_open.back().entry && entryOrRoot)))
        close(Ending::NextTag);
    if (m_open.empty()) {
        topLevelElement(token, number);
        return;
    }
    Open &parent = m_open.back();
    // Text between elements: layout in a sound file, debris in a damaged one.
    if (m_damaged && !isXmlSpace(m_pending.text()))
        damage(m_pendingBegin);
    if (!m_damaged)
        out() += m_pending.text();
    clearPending();
    parent.hasChild = true;
    openElement(token, number, parent.dropped);
}

void Repair::topLevelElement(const Token &token, qsizetype number)
{
    const NameKind kind = m_names.of(token.name);
    const bool firstTopLevel = !m_topLevelSeen && !rootFound;
    bool isRoot = false;
    if (!m_damaged)
        isRoot = firstTopLevel;
    else if (kind.root || (rootFound && token.name == rootName))
        isRoot = true;
    else if (firstTopLevel && !m_pairing.anyRootTag && !kind.vocabulary)
        isRoot = true; // a document element by another name
    if (isRoot) {
        rootStart(token);
        if (token.selfClosing)
            rootEnd();
        return;
    }

    if (m_damaged && firstTopLevel)
        damage(token.begin); // the document element's start tag is missing
    m_topLevelSeen = true;
    if (!m_damaged) {
        openElement(token, number, false);
        return;
    }

    const QString lower = launchformat::labelKey(token.name);
    bool dropped = false;
    if (kind.entry) {
        closeGroup();
        m_region = Region::Entries;
        m_entrySeen = true;
    } else if (m_region != Region::Entries) {
        // The header ends where an entry's child stands: a name only entries have, a setting of
        // entries that the header already holds, or "Disabled" after "Launch.ManualLoad" (the
        // simulator writes the header in this order). Another name the header already holds is
        // debris, passed over.
        const bool entryChild = launchformat::isEntryOnlySetting(lower)
            || (launchformat::isEntrySetting(lower) && m_regionNames.contains(lower))
            || (sameLabel(lower, launchformat::Disabled)
                && m_regionNames.contains(launchformat::labelKey(launchformat::HeaderManualLoad)));
        if (entryChild) {
            m_region = Region::Entries;
            openGroup(token.begin);
            m_groupNames.insert(lower);
        } else if (m_regionNames.contains(lower)) {
            dropped = true;
            damage(token.begin);
        } else if (m_region == Region::LaterHeader && m_headerNames.contains(lower)) {
            dropped = true; // the header of a second document element repeats the first one's
            damage(token.begin);
            m_regionNames.insert(lower);
        } else {
            m_regionNames.insert(lower);
            if (m_region == Region::Header)
                m_headerNames.insert(lower);
        }
    } else if (!launchformat::isEntrySetting(lower)) {
        // Outside every entry, only an entry's own setting makes one; anything else is debris.
        dropped = true;
        damage(token.begin);
    } else {
        if (m_groupOpen && m_groupNames.contains(lower))
            closeGroup(); // the same child again: the next entry begins
        if (!m_groupOpen)
            openGroup(token.begin);
        m_groupNames.insert(lower);
    }
    openElement(token, number, dropped);
}

void Repair::rootStart(const Token &token)
{
    closeGroup();
    if (!rootFound) {
        // Its attributes, which the first pass did not keep.
        const Token tag = Scanner(m_text, m_prefixesChecked).startTagAt(token.begin);
        rootFound = true;
        rootName = token.name.toString();
        m_rootTag = u'<' + rootName;
        // Only Type and version are read from the document element.
        if (tag.type) {
            m_rootTag += QStringLiteral(" Type=\"");
            copyCharacterData(*tag.type, &m_rootTag, true, m_damaged);
            m_rootTag += u'"';
        }
        if (tag.version) {
            m_rootTag += QStringLiteral(" version=\"");
            copyCharacterData(*tag.version, &m_rootTag, true, m_damaged);
            m_rootTag += u'"';
        }
        m_rootTag += u'>';
        if (m_out.isEmpty()) {
            m_out += m_rootTag;
            m_rootTagWritten = true;
        }
        m_region = Region::Header;
        m_regionNames.clear();
    } else {
        m_region = Region::LaterHeader;
        m_regionNames.clear();
    }
    if (m_names.of(token.name).root)
        foundVocabulary = true;
    foundElement = true;
    m_topLevelSeen = true;
    m_insideRoot = true;
}

void Repair::rootEnd()
{
    closeGroup();
    m_insideRoot = false;
    if (m_entrySeen)
        m_region = Region::Entries;
}

void Repair::openElement(const Token &token, qsizetype number, bool dropped)
{
    Open element;
    element.name = token.name;
    element.number = number;
    element.begin = token.begin;
    element.outStart = m_out.size();
    const Closing closing = m_pairing.closed[size_t(number)];
    element.closed = token.selfClosing || closing == Closing::Closed;
    const NameKind kind = m_names.of(token.name);
    element.entry = kind.entry;
    element.leaf
        = !element.closed && !element.entry && (closing == Closing::PassedOver || kind.vocabulary);
    element.dropped = dropped;
    if (!dropped)
        ++m_nodes;
    foundElement = true;
    if (kind.vocabulary)
        foundVocabulary = true;
    m_out += u'<';
    m_out += element.name;
    m_out += u'>';
    m_open.push_back(std::move(element));
    if (token.selfClosing)
        close(Ending::EndTag);
}

void Repair::flushPending(bool trim)
{
    QStringView pending = m_pending.text();
    if (trim) {
        while (!pending.isEmpty() && isXmlSpace(pending.back().unicode()))
            pending.chop(1);
    }
    m_out += pending;
    clearPending();
}

void Repair::close(Ending ending)
{
    Open &element = m_open.back();
    bool keep = true;
    if (ending == Ending::NextTag)
        damage(element.begin);
    if (ending == Ending::EndOfFile && !element.closed) {
        // Cut off by the end of the file: a value may be incomplete; an entry (or another
        // container) keeps the children that are complete.
        keep = !element.leaf && element.keptChildren > 0;
    }
    if (m_damaged && element.hasChild) {
        if (!isXmlSpace(m_pending.text()))
            damage(m_pendingBegin);
        m_pending.clear();
    }
    flushPending(ending == Ending::NextTag && !element.hasChild);
    m_out += u"</";
    m_out += element.name;
    m_out += u'>';
    if (!keep || element.dropped)
        m_out.truncate(element.outStart);
    const bool kept = keep && !element.dropped;
    m_open.pop_back();
    if (!kept)
        return;
    if (!m_open.empty())
        ++m_open.back().keptChildren;
    else if (m_groupOpen)
        m_groupHasChild = true;
}

void Repair::endTag(const Token &token, qsizetype closes)
{
    if (closes < 0) {
        // An end tag that closes nothing ends an element whose end tag is missing; a stray
        // "</Launch.Addon>" ends the entry whose start tag is missing.
        if (!m_damaged)
            return;
        while (!m_open.empty() && !m_open.back().closed && !m_open.back().entry)
            close(Ending::NextTag);
        if (m_open.empty() && m_names.of(token.name).entry)
            closeGroup();
        return;
    }
    qsizetype at = qsizetype(m_open.size()) - 1;
    while (at >= 0 && m_open[size_t(at)].number != closes)
        --at;
    if (at < 0) {
        // The document element's end tag (or one whose element was already passed over).
        while (!m_open.empty())
            close(Ending::NextTag);
        if (m_insideRoot)
            rootEnd();
        return;
    }
    while (qsizetype(m_open.size()) - 1 > at)
        close(Ending::NextTag);
    close(Ending::EndTag);
}

void Repair::text(const Token &token, bool plainText)
{
    const QStringView run = m_text.sliced(token.begin, token.end - token.begin);
    if (m_open.empty()) {
        // Directly in the document element: a text node in a sound file; elsewhere, and in a
        // damaged file, debris.
        if (m_damaged || !m_insideRoot) {
            if (!isXmlSpace(run) && m_insideRoot)
                damage(token.begin + firstNonBlank(run));
            return;
        }
        QString copy;
        copyCharacterData(run, &copy, false, false);
        m_out += copy;
        return;
    }
    if (m_pendingBegin < 0 && !isXmlSpace(run))
        m_pendingBegin = token.begin + firstNonBlank(run);
    if (plainText) {
        m_pending.append(run);
        return;
    }
    const qsizetype bad = copyCharacterData(run, m_pending.copy(), false, m_damaged);
    if (m_damaged && bad >= 0)
        damage(token.begin + bad);
}

void Repair::other(const Token &token)
{
    // Malformed pieces and declarations are passed over; the others are copied as they stand.
    if (token.malformed || token.kind == Kind::Declaration)
        return;
    if (m_open.empty()) {
        // Outside the document element the reader keeps nothing of them.
        if (!m_insideRoot)
            return;
        // A comment between children that lost their entry's start tag stays in that entry.
        if (m_groupOpen && token.kind != Kind::Comment)
            closeGroup();
        m_out += m_text.sliced(token.begin, token.end - token.begin);
        ++m_nodes;
        return;
    }
    const Open &element = m_open.back();
    if (!element.dropped)
        ++m_nodes;
    if (m_damaged && element.hasChild) {
        if (!isXmlSpace(m_pending.text()))
            damage(m_pendingBegin);
        m_pending.clear();
    }
    flushPending(false);
    m_out += m_text.sliced(token.begin, token.end - token.begin);
}

void Repair::openGroup(qsizetype begin)
{
    damage(begin); // the entry's start tag is missing
    m_groupOpen = true;
    m_groupHasChild = false;
    m_groupStart = m_out.size();
    m_groupNames.clear();
    m_out += u'<' + EntryName + u'>';
    ++m_nodes;
    foundVocabulary = true;
}

void Repair::closeGroup()
{
    if (!m_groupOpen)
        return;
    if (m_groupHasChild)
        m_out += QStringLiteral("</") + EntryName + u'>';
    else
        m_out.truncate(m_groupStart);
    m_groupOpen = false;
    m_groupNames.clear();
}

int lineOf(QStringView text, qsizetype position)
{
    // A line ends at a line feed, or at a carriage return that no line feed follows. Counted
    // without a branch, so that the compiler counts many characters at a time.
    const char16_t *c = text.utf16();
    const qsizetype end = std::min(position, text.size());
    if (end <= 0)
        return 1;
    const qsizetype paired = std::min(end, text.size() - 1); // characters with one after them
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < paired; ++i)
        breaks += (c[i] == u'\n') | ((c[i] == u'\r') & (c[i + 1] != u'\n'));
    if (paired < end) // the last character of the text
        breaks += c[paired] == u'\n' || c[paired] == u'\r';
    return int(1 + breaks);
}

} // namespace

bool recoverTreeFromXml(const QByteArray &bytes, AddonStructure &structure, Recovery *recovery)
{
    std::optional<RepairText> decoded = decodeForRepair(bytes);
    if (!decoded)
        return false;
    const QStringView text = decoded->text;
    // Positions are kept in 32 bits: a launch file is far smaller (MaxLaunchFileSize).
    if (text.size() > qsizetype(std::numeric_limits<quint32>::max()))
        return false;
    // What the reader refuses for its limits stays refused. The limits look at ASCII markup only:
    // in UTF-8 the bytes show it as the text does, and are half as many to look at.
    if (decoded->asciiAsInBytes ? !withinMarkupLimits(QLatin1StringView(bytes), nullptr)
                                : !withinMarkupLimits(text, nullptr))
        return false;

    NameKinds names;
    Pairing pairing = pairTags(text, decoded->prefixesChecked, names);
    if (decoded->firstError >= 0)
        pairing.damage(decoded->firstError);

    Repair repair(text, bytes.size(), decoded->prefixesChecked, pairing, names);
    repair.run();
    if (repair.tooManyNodes) {
        if (recovery)
            recovery->tooManyNodes = true;
        return false;
    }
    const bool damaged = repair.firstDamage() >= 0;
    // Bytes that are not a launch file at all (a binary file, say) give nothing back.
    if (!repair.foundElement || (damaged && !repair.foundVocabulary))
        return false;

    const int damagedLine = damaged ? lineOf(text, repair.firstDamage()) : 0;
    const QByteArray document = repair.takeDocument();
    decoded.reset(); // the text is not needed any more: its memory goes before the tree's comes

    // The XML reader makes the nodes, as in a normal read. The repaired document starts with its
    // document element's start tag, and the text it came from is within the markup limits:
    // so is the document (elements without attributes but for the document element's two,
    // character data escaped, comments, CDATA sections and instructions as they stood).
    QString rootName;
    if (!loadTreeFromCheckedXml(document, structure, &rootName))
        return false;

    // Entries that name an add-on: an entry with neither Name nor Path brings nothing back.
    int entries = 0;
    const AddonNode root = structure.root();
    for (int row = 0; row < root.childCount(); ++row) {
        const AddonNode entry = root.child(row);
        if (!launchformat::isEntryLabel(entry.label()))
            continue;
        for (int i = 0; i < entry.childCount(); ++i) {
            const QStringView label = entry.child(i).label();
            if (sameLabel(label, launchformat::Name) || sameLabel(label, launchformat::Path)) {
                ++entries;
                break;
            }
        }
    }
    if (recovery) {
        recovery->rootFound = repair.rootFound;
        recovery->rootName = repair.rootFound ? rootName : QString();
        recovery->entries = entries;
        recovery->damagedLine = damagedLine;
    }
    return true;
}
