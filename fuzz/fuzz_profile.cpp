// The profile-file reader and writer on arbitrary settings texts: a value written with
// WithProfileValue reads back the same through ProfileValue, a second key written into
// the same section leaves the first as it was, and writing the value that is already
// there changes nothing.
//
// Input: text \0 section \0 key \0 value \0 second key \0 second value. Names and
// values the writer refuses (line breaks, "]" in a section, "=" in a key, a key that
// would read as a comment or a header) must leave the text unchanged.

#include "FuzzInput.h"
#include "core/base/ProfileFile.h"

namespace {

using orvex::fuzz::Check;

bool Blank(QChar c) { return c == u' ' || c == u'\t'; }

QString Trimmed(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && Blank(s[b])) ++b;
    while (e > b && Blank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

bool Breaks(const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); }

bool Writable(const QString& section, const QString& key, const QString& value) {
    const QString s = Trimmed(section), k = Trimmed(key);
    if (s.isEmpty() || k.isEmpty() || Breaks(s) || Breaks(k) || value.contains(u'\n')) return false;
    if (s.contains(u']') || k.contains(u'=')) return false;
    return k[0] != u'[' && k[0] != u';' && k[0] != u'#';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvex::fuzz::Input in(data, size);
    const QString text = in.text(0);
    const QString section = in.text(1);
    const QString key = in.text(2);
    const QString value = in.text(3);
    const QString key2 = in.text(4);
    const QString value2 = in.text(5);

    (void)orvex::ProfileValue(text, section, key);
    const QString written = orvex::WithProfileValue(text, section, key, value);
    if (!Writable(section, key, value)) {
        Check(written == text, "a refused write changed the text", {text, section, key, value});
        return 0;
    }
    const std::optional<QString> back = orvex::ProfileValue(written, section, key);
    Check(back == value, "a written value reads back otherwise",
          {text, section, key, value, back.value_or(QStringLiteral("<none>")), written});
    Check(orvex::WithProfileValue(written, section, key, value) == written,
          "writing the value that is there changed the text", {text, section, key, value});

    if (Writable(section, key2, value2) &&
        Trimmed(key).compare(Trimmed(key2), Qt::CaseInsensitive) != 0) {
        const QString both = orvex::WithProfileValue(written, section, key2, value2);
        Check(orvex::ProfileValue(both, section, key2) == value2,
              "the second key reads back otherwise", {written, section, key2, value2});
        Check(orvex::ProfileValue(both, section, key) == value, "the second key changed the first",
              {written, section, key, key2, value2});
    }
    return 0;
}
