#include "cli/JsonText.h"

#include <cstdio>

namespace orvex::cli {
namespace {

void writeString(QByteArray& out, const QString& text) {
    out += '"';
    // Runs of plain characters are converted as a whole, so surrogate pairs stay pairs.
    qsizetype plainFrom = 0;
    auto flushPlain = [&](qsizetype upTo) {
        if (upTo > plainFrom) out += QStringView(text).mid(plainFrom, upTo - plainFrom).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const char* escaped = nullptr;
        switch (u) {
            case u'"':
                escaped = "\\\"";
                break;
            case u'\\':
                escaped = "\\\\";
                break;
            case u'\b':
                escaped = "\\b";
                break;
            case u'\f':
                escaped = "\\f";
                break;
            case u'\n':
                escaped = "\\n";
                break;
            case u'\r':
                escaped = "\\r";
                break;
            case u'\t':
                escaped = "\\t";
                break;
            default:
                break;
        }
        if (!escaped && u >= 0x20) continue;
        flushPlain(i);
        if (escaped)
            out += escaped;
        else
            out += "\\u00" + QByteArray::number(u, 16).rightJustified(2, '0');
        plainFrom = i + 1;
    }
    flushPlain(text.size());
    out += '"';
}

void indent(QByteArray& out, int depth) { out += QByteArray(depth * 4, ' '); }

}  // namespace

JsonValue::JsonValue(bool value) : m_kind(Kind::Bool), m_bool(value) {}

JsonValue::JsonValue(const QString& text) : m_kind(Kind::String), m_text(text) {}

JsonValue JsonValue::Number(const QString& digits) {
    JsonValue v;
    v.m_kind = Kind::Number;
    v.m_text = digits;
    return v;
}

JsonValue JsonValue::Decimal(double value) {
    return Number(QString::number(value == 0 ? 0.0 : value, 'f', 1));  // never "-0.0"
}

JsonValue JsonValue::Object() {
    JsonValue v;
    v.m_kind = Kind::Object;
    return v;
}

JsonValue JsonValue::Array() {
    JsonValue v;
    v.m_kind = Kind::Array;
    return v;
}

JsonValue& JsonValue::insert(const QString& key, JsonValue value) {
    m_keys.push_back(key);
    m_items.push_back(std::move(value));
    return *this;
}

JsonValue& JsonValue::append(JsonValue value) {
    m_items.push_back(std::move(value));
    return *this;
}

QByteArray JsonValue::toJson() const {
    QByteArray out;
    write(out, 0);
    out += '\n';
    return out;
}

void JsonValue::write(QByteArray& out, int depth) const {
    switch (m_kind) {
        case Kind::Null:
            out += "null";
            return;
        case Kind::Bool:
            out += m_bool ? "true" : "false";
            return;
        case Kind::Number:
            out += m_text.toLatin1();
            return;
        case Kind::String:
            writeString(out, m_text);
            return;
        case Kind::Array:
        case Kind::Object:
            break;
    }
    const bool object = m_kind == Kind::Object;
    if (m_items.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    out += object ? "{\n" : "[\n";
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        indent(out, depth + 1);
        if (object) {
            writeString(out, m_keys[i]);
            out += ": ";
        }
        m_items[i].write(out, depth + 1);
        if (i + 1 < m_items.size()) out += ',';
        out += '\n';
    }
    indent(out, depth);
    out += object ? '}' : ']';
}

void PrintJson(const JsonValue& document) {
    const QByteArray bytes = document.toJson();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace orvex::cli
