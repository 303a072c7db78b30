// XMLNode and XML: a tree of element and text nodes, its text form and a forgiving parser.
#include <algorithm>

#include "engine/avm1/Vm.h"

namespace avm1 {

namespace {

class XmlNode : public Object {
public:
    // Nodes start as element type 1 with no name, value, parent or children; NewNode fills in the
    // prototype, type and attributes object.
    XmlNode() : Object(Kind::kXmlNode) {}
    // Hands the traced object list every node this one links to, both parent and children, along
    // with its attributes object and its childNodes array, so all of them are reported together
    // with the base Object's references.
    void Trace(std::vector<Object*>& out) override {
        Object::Trace(out);
        if (parent) {
            out.push_back(parent);
        }
        for (XmlNode* c : children) {
            out.push_back(c);
        }
        if (attributes) {
            out.push_back(attributes);
        }
        if (childArray) {
            out.push_back(childArray);
        }
    }
    // Only 1 (element) and 3 (text) are produced by the code here, and other checks compare
    // against those two values.
    int type = 1;
    // The flag separates a null nodeName from an empty one, because SetNodeName stores the string
    // form of null while clearing this flag.
    bool hasName = false;
    std::string name;
    bool hasValue = false;
    std::string value;
    // Parent and children must agree: every link goes through Append, Detach or insertBefore,
    // which update both sides.
    XmlNode* parent = nullptr;
    std::vector<XmlNode*> children;
    Object* attributes = nullptr;
    // A script-visible array mirroring children; it is kept as one object and rewritten in place,
    // so references held by scripts see later changes.
    Object* childArray = nullptr;
    // Set only for XML documents; toString then prepends the stored xmlDecl and docTypeDecl text.
    bool document = false;
};

// Returns null for null and for any object that is not an XML node, which makes every native below
// a no-op on foreign receivers.
XmlNode* AsNode(Object* o) {
    return o && o->kind == Kind::kXmlNode ? static_cast<XmlNode*>(o) : nullptr;
}

Value NodeValue(XmlNode* n) {
    return n ? Value::Obj(n) : Value::Null();
}

// A null proto falls back to the XMLNode prototype; every node gets its own fresh attributes
// object.
XmlNode* NewNode(Vm& vm, int type, Object* proto) {
    XmlNode* n = vm.GetHeap().New<XmlNode>();
    n->proto = proto ? proto : vm.xmlNodeProto;
    n->type = type;
    n->attributes = vm.NewObject();
    return n;
}

// Truncates the array to length 0 and pushes the current children in order, so each call leaves
// the array matching children exactly.
void RefreshChildArray(Vm& vm, XmlNode* n) {
    if (!n->childArray) {
        n->childArray = vm.NewArray();
    }
    Object* a = n->childArray;
    vm.SetMember(a, "length", Value::Number(0));
    for (XmlNode* c : n->children) {
        vm.ArrayPush(a, Value::Obj(c));
    }
}

// Only the former parent's childNodes array is refreshed here; the caller must refresh the array
// of any new parent.
void Detach(Vm& vm, XmlNode* child) {
    if (XmlNode* p = child->parent) {
        auto& v = p->children;
        v.erase(std::remove(v.begin(), v.end(), child), v.end());
        child->parent = nullptr;
        RefreshChildArray(vm, p);
    }
}

// Each of the five special characters becomes its entity, e.g. `a<b & "c"` becomes `a&lt;b &amp;
// &quot;c&quot;`.
std::string Escape(const std::string& s, bool attribute) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    (void)attribute;
    return out;
}

// An entity whose semicolon is more than 10 characters away, or whose name is unknown, leaves the
// '&' as literal text and scanning resumes on the next character.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        // With no semicolon, or one too far away, the '&' is kept as plain text.
        if (semi == std::string::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        std::string e = s.substr(i + 1, semi - i - 1);
        std::string rep;
        if (e == "amp") {
            rep = "&";
        } else if (e == "lt") {
            rep = "<";
        } else if (e == "gt") {
            rep = ">";
        } else if (e == "quot") {
            rep = "\"";
        } else if (e == "apos") {
            rep = "'";
        } else if (e.size() > 1 && e[0] == '#') {
            // "&#x...;" is read as hex and "&#...;" as decimal; strtol stops at the first
            // non-digit.
            long cp = e[1] == 'x' ? std::strtol(e.c_str() + 2, nullptr, 16) : std::strtol(e.c_str() + 1, nullptr, 10);
            // Code points outside 1..0xFFFF give no replacement, so the '&' stays literal.
            if (cp > 0 && cp < 0x10000) {
                rep = FromUtf16(std::u16string(1, static_cast<char16_t>(cp)));
            }
        }
        if (rep.empty()) {
            out += s[i];
            continue;
        }
        out += rep;
        // Jumping to the semicolon keeps replaced output from being rescanned: "&amp;lt;" becomes
        // "&lt;", not "<".
        i = semi;
    }
    return out;
}

// Text nodes emit escaped values, and named elements wrap their children in tags. Unnamed nodes,
// such as a document, emit only their children. Past depth 256 a subtree is dropped silently.
void Serialize(Vm& vm, XmlNode* n, std::string& out, int depth) {
    vm.Charge();
    if (depth > 256) {
        return;
    }
    if (n->type == 3) {
        out += Escape(n->value, false);
        return;
    }
    // Only element nodes with a name get tags; a node whose name was nulled still serialises its
    // children.
    bool named = n->hasName && n->type == 1;
    if (named) {
        out += "<" + n->name;
        // Attributes appear in the order EnumerateKeys returns, with values converted by ToString,
        // e.g. `<a x="1">b&lt;c</a>` for x=1 and a text child "b<c".
        for (const std::string& k : vm.EnumerateKeys(n->attributes)) {
            std::string v = vm.ToString(vm.GetMember(n->attributes, k));
            out += " " + k + "=\"" + Escape(v, true) + "\"";
        }
        // An element with no children is written self-closed, e.g. `<br />`.
        if (n->children.empty()) {
            out += " />";
            return;
        }
        out += ">";
    }
    for (XmlNode* c : n->children) {
        Serialize(vm, c, out, depth + 1);
        // The running output length is passed to CheckString after each child.
        vm.CheckString(out.size());
    }
    if (named) {
        out += "</" + n->name + ">";
    }
}

// ----- parsing

bool IsSpaceChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Links without touching childNodes, so the parser can build a whole tree and call RefreshTree
// once at the end.
void Append(Vm& vm, XmlNode* parent, XmlNode* child) {
    child->parent = parent;
    parent->children.push_back(child);
}

// Appends parsed nodes under doc and returns 0 or a negative status. On error it returns at once,
// and the nodes built so far stay attached.
int ParseInto(Vm& vm, XmlNode* doc, const std::string& s, bool ignoreWhite) {
    XmlNode* cur = doc;
    size_t i = 0;
    int status = 0;
    // Whitespace-only runs are dropped only when ignoreWhite is set and the text is not CDATA;
    // CDATA text is kept raw, without entity decoding.
    auto text = [&](const std::string& raw, bool cdata) {
        if (raw.empty()) {
            return;
        }
        if (ignoreWhite && !cdata && std::all_of(raw.begin(), raw.end(), IsSpaceChar)) {
            return;
        }
        XmlNode* t = NewNode(vm, 3, vm.xmlNodeProto);
        t->hasValue = true;
        t->value = cdata ? raw : Unescape(raw);
        Append(vm, cur, t);
    };
    while (i < s.size()) {
        vm.Charge();
        size_t lt = s.find('<', i);
        if (lt == std::string::npos) {
            text(s.substr(i), false);
            break;
        }
        text(s.substr(i, lt - i), false);
        if (s.compare(lt, 4, "<!--") == 0) {
            size_t end = s.find("-->", lt + 4);
            if (end == std::string::npos) {
                // An unterminated comment gives -5, unterminated CDATA -2, an unterminated "<?"
                // -3, and an unterminated "<!" -4.
                return -5;
            }
            i = end + 3;
        } else if (s.compare(lt, 9, "<![CDATA[") == 0) {
            size_t end = s.find("]]>", lt + 9);
            if (end == std::string::npos) {
                return -2;
            }
            text(s.substr(lt + 9, end - lt - 9), true);
            i = end + 3;
        } else if (s.compare(lt, 2, "<?") == 0) {
            size_t end = s.find("?>", lt + 2);
            if (end == std::string::npos) {
                return -3;
            }
            std::string decl = s.substr(lt, end + 2 - lt);
            Value old = vm.GetMember(doc, "xmlDecl");
            // Each "<?...?>" is appended to whatever string xmlDecl already holds, so two
            // declarations in one input are both kept.
            vm.SetMember(doc, "xmlDecl", Value::String((old.IsString() ? old.text : "") + decl));
            i = end + 2;
        } else if (s.compare(lt, 2, "<!") == 0) {
            size_t end = s.find('>', lt + 2);
            if (end == std::string::npos) {
                return -4;
            }
            // Any other "<!" construct replaces docTypeDecl, so the last one wins.
            vm.SetMember(doc, "docTypeDecl", Value::String(s.substr(lt, end + 1 - lt)));
            i = end + 1;
        } else if (s.compare(lt, 2, "</") == 0) {
            size_t end = s.find('>', lt + 2);
            if (end == std::string::npos) {
                return -6;
            }
            // Trailing whitespace is trimmed, so "</a >" closes "a"; leading whitespace is kept
            // and then fails the name match.
            std::string name = s.substr(lt + 2, end - lt - 2);
            while (!name.empty() && IsSpaceChar(name.back())) {
                name.pop_back();
            }
            // A close tag with no open element gives -10, and one naming a different element than
            // the innermost open one gives -9.
            if (cur == doc) {
                return -10;
            }
            if (cur->name != name) {
                return -9;
            }
            cur = cur->parent;
            i = end + 1;
        } else {
            size_t k = lt + 1;
            // The tag name runs up to whitespace, '>' or '/', so "<a/>" yields name "a".
            while (k < s.size() && !IsSpaceChar(s[k]) && s[k] != '>' && s[k] != '/') {
                ++k;
            }
            XmlNode* e = NewNode(vm, 1, vm.xmlNodeProto);
            e->hasName = true;
            e->name = s.substr(lt + 1, k - lt - 1);
            bool closed = false;
            for (;;) {
                while (k < s.size() && IsSpaceChar(s[k])) {
                    ++k;
                }
                if (k >= s.size()) {
                    // Input ending inside a tag gives -6.
                    return -6;
                }
                if (s[k] == '>') {
                    ++k;
                    break;
                }
                // "/>" marks the element self-closing; it is appended but does not become the
                // current parent.
                if (s[k] == '/' && k + 1 < s.size() && s[k + 1] == '>') {
                    closed = true;
                    k += 2;
                    break;
                }
                size_t nameStart = k;
                // The attribute name runs up to '=', whitespace or '>'.
                while (k < s.size() && s[k] != '=' && !IsSpaceChar(s[k]) && s[k] != '>') {
                    ++k;
                }
                std::string attr = s.substr(nameStart, k - nameStart);
                while (k < s.size() && IsSpaceChar(s[k])) {
                    ++k;
                }
                if (k >= s.size() || s[k] != '=') {
                    return -8;
                }
                ++k;
                while (k < s.size() && IsSpaceChar(s[k])) {
                    ++k;
                }
                // Values must be quoted with ' or ", and the value ends at the next matching
                // quote, so `x='a"b'` gives a"b.
                if (k >= s.size() || (s[k] != '"' && s[k] != '\'')) {
                    return -8;
                }
                char q = s[k];
                size_t vend = s.find(q, k + 1);
                if (vend == std::string::npos) {
                    return -8;
                }
                // With duplicate attributes the first one wins: `<a x="1" x="2">` keeps "1".
                if (!vm.HasOwnProperty(e->attributes, attr)) {
                    vm.SetMember(e->attributes, attr, Value::String(Unescape(s.substr(k + 1, vend - k - 1))));
                }
                k = vend + 1;
            }
            // Elements with an id are listed in the document's idMap, which parsing adds to and never clears.
            if (vm.HasOwnProperty(e->attributes, "id")) {
                Value map = vm.GetMember(doc, "idMap");
                if (map.IsObject()) {
                    vm.SetMember(map.object, vm.ToString(vm.GetMember(e->attributes, "id")), Value::Obj(e));
                }
            }
            Append(vm, cur, e);
            if (!closed) {
                cur = e;
            }
            i = k;
        }
    }
    // Reaching the end with an element still open gives -9, the same status as a mismatched close
    // tag.
    if (cur != doc) {
        status = -9;
    }
    return status;
}

// Rebuilds childNodes for every node in the subtree after parsing, which only used Append; arrays
// beyond depth 512 are left as they are.
void RefreshTree(Vm& vm, XmlNode* n, int depth = 0) {
    if (depth > 512) {
        return;
    }
    RefreshChildArray(vm, n);
    for (XmlNode* c : n->children) {
        RefreshTree(vm, c, depth + 1);
    }
}

// ----- natives

Value NodeConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    // A construct call passes self, so the new node takes self's prototype, which lets subclasses
    // keep their methods.
    XmlNode* n = NewNode(vm, 1, self ? self->proto : nullptr);
    int type = static_cast<int>(vm.ToNumber(Arg(a, 0)));
    // Any type other than 3 becomes an element, e.g. new XMLNode(3, "hi") is a text node and new
    // XMLNode(7, "a") an element named "a".
    n->type = type == 3 ? 3 : 1;
    if (a.size() > 1) {
        if (n->type == 3) {
            n->hasValue = true;
            n->value = vm.ToString(a[1]);
        } else {
            n->hasName = true;
            n->name = vm.ToString(a[1]);
        }
    }
    RefreshChildArray(vm, n);
    return Value::Obj(n);
}

Value XmlConstruct(Vm& vm, Object* self, std::vector<Value>& a) {
    // The document is an element-type node without a name, so Serialize writes only its children.
    XmlNode* doc = NewNode(vm, 1, self ? self->proto : vm.xmlProto);
    doc->document = true;
    for (const char* k : {"xmlDecl", "docTypeDecl"}) {
        vm.Define(doc, k, Value{});
    }
    vm.Define(doc, "status", Value::Number(0));
    vm.Define(doc, "loaded", Value{});
    // idMap is non-enumerable so it never shows up in key enumeration of the document.
    vm.Define(doc, "idMap", Value::Obj(vm.NewObject()), kDontEnum);
    if (!a.empty() && !a[0].IsNullish()) {
        // At construction ignoreWhite can only come from the prototype chain, because nothing has
        // been set on the new object yet.
        int status = ParseInto(vm, doc, vm.ToString(a[0]), vm.ToBool(vm.GetMember(doc, "ignoreWhite")));
        vm.SetMember(doc, "status", Value::Number(status));
    }
    RefreshTree(vm, doc);
    return Value::Obj(doc);
}

Value XmlParse(Vm& vm, Object* self, std::vector<Value>& a) {
    XmlNode* doc = AsNode(self);
    if (!doc) {
        return {};
    }
    // Old children are unlinked before reparsing so the new tree starts empty; xmlDecl,
    // docTypeDecl and idMap keep their earlier contents.
    for (XmlNode* c : doc->children) {
        c->parent = nullptr;
    }
    doc->children.clear();
    // The status property is overwritten by every parse, including 0 on success.
    int status = ParseInto(vm, doc, vm.ToString(Arg(a, 0)), vm.ToBool(vm.GetMember(doc, "ignoreWhite")));
    vm.SetMember(doc, "status", Value::Number(status));
    RefreshTree(vm, doc);
    return {};
}

Value XmlCreateElement(Vm& vm, Object* self, std::vector<Value>& a) {
    // The new node is parentless and not in the document's tree or idMap until appended.
    XmlNode* n = NewNode(vm, 1, vm.xmlNodeProto);
    n->hasName = true;
    n->name = vm.ToString(Arg(a, 0));
    RefreshChildArray(vm, n);
    return Value::Obj(n);
}

Value XmlCreateText(Vm& vm, Object* self, std::vector<Value>& a) {
    XmlNode* n = NewNode(vm, 3, vm.xmlNodeProto);
    n->hasValue = true;
    n->value = vm.ToString(Arg(a, 0));
    RefreshChildArray(vm, n);
    return Value::Obj(n);
}

// True when maybe is n itself or one of n's ancestors; this blocks appending a node into itself or
// its own subtree, which would form a cycle.
bool IsAncestor(XmlNode* maybe, XmlNode* n) {
    for (XmlNode* p = n; p; p = p->parent) {
        if (p == maybe) {
            return true;
        }
    }
    return false;
}

Value NodeAppendChild(Vm& vm, Object* self, std::vector<Value>& a) {
    XmlNode* n = AsNode(self);
    XmlNode* c = Arg(a, 0).IsObject() ? AsNode(a[0].object) : nullptr;
    // A node moves from another parent; one that is already a child of this node stays where it is.
    if (!n || !c || c->parent == n || IsAncestor(c, n)) {
        return {};
    }
    Detach(vm, c);
    Append(vm, n, c);
    RefreshChildArray(vm, n);
    return {};
}

Value NodeInsertBefore(Vm& vm, Object* self, std::vector<Value>& a) {
    XmlNode* n = AsNode(self);
    XmlNode* c = Arg(a, 0).IsObject() ? AsNode(a[0].object) : nullptr;
    XmlNode* before = Arg(a, 1).IsObject() ? AsNode(a[1].object) : nullptr;
    // before must already be a child of this node, and c must not be; otherwise the call does
    // nothing.
    if (!n || !c || c->parent == n || !before || before->parent != n || IsAncestor(c, n)) {
        return {};
    }
    // Detaching first also refreshes c's old parent; because c is not a child of n, n's vector is
    // unchanged and the iterator lookup stays valid.
    Detach(vm, c);
    auto it = std::find(n->children.begin(), n->children.end(), before);
    n->children.insert(it, c);
    c->parent = n;
    RefreshChildArray(vm, n);
    return {};
}

Value NodeRemove(Vm& vm, Object* self, std::vector<Value>& a) {
    if (XmlNode* n = AsNode(self)) {
        Detach(vm, n);
    }
    return {};
}

// The copy has no parent and no document flag. Attribute values are copied with Get/Set, and
// children are copied only when deep, to depth 256.
XmlNode* Clone(Vm& vm, XmlNode* n, bool deep, int depth) {
    XmlNode* c = NewNode(vm, n->type, n->proto);
    c->hasName = n->hasName;
    c->name = n->name;
    c->hasValue = n->hasValue;
    c->value = n->value;
    for (const std::string& k : vm.EnumerateKeys(n->attributes)) {
        vm.SetMember(c->attributes, k, vm.GetMember(n->attributes, k));
    }
    if (deep && depth < 256) {
        for (XmlNode* child : n->children) {
            Append(vm, c, Clone(vm, child, true, depth + 1));
        }
    }
    RefreshChildArray(vm, c);
    return c;
}

Value NodeClone(Vm& vm, Object* self, std::vector<Value>& a) {
    XmlNode* n = AsNode(self);
    // cloneNode() with no argument gives a shallow copy because undefined converts to false.
    return n ? Value::Obj(Clone(vm, n, vm.ToBool(Arg(a, 0)), 0)) : Value{};
}

Value NodeHasChildren(Vm& vm, Object* self, std::vector<Value>& a) {
    XmlNode* n = AsNode(self);
    return Value::Bool(n && !n->children.empty());
}

// Documents emit xmlDecl and docTypeDecl before the tree, skipping whichever is null or undefined.
Value NodeToString(Vm& vm, Object* self, std::vector<Value>& a) {
    XmlNode* n = AsNode(self);
    if (!n) {
        return Value::String("");
    }
    std::string out;
    if (n->document) {
        for (const char* k : {"xmlDecl", "docTypeDecl"}) {
            Value v = vm.GetMember(n, k);
            if (!v.IsNullish()) {
                out += vm.ToString(v);
            }
        }
    }
    Serialize(vm, n, out, 0);
    return Value::String(out);
}

#define GETTER(NAME, EXPR)                                  \
    Value NAME(Vm& vm, Object* self, std::vector<Value>&) { \
        XmlNode* n = AsNode(self);                          \
        if (!n) {                                           \
            return {};                                      \
        }                                                   \
        return EXPR;                                        \
    }
// Each generated getter returns undefined when called on something that is not a node.
GETTER(GetNodeType, Value::Number(n->type))
GETTER(GetNodeName, n->hasName && n->type == 1 ? Value::String(n->name) : Value::Null())
GETTER(GetNodeValue, n->hasValue && n->type == 3 ? Value::String(n->value) : Value::Null())
GETTER(GetAttributes, Value::Obj(n->attributes))
GETTER(GetParent, NodeValue(n->parent))
GETTER(GetFirstChild, NodeValue(n->children.empty() ? nullptr : n->children.front()))
GETTER(GetLastChild, NodeValue(n->children.empty() ? nullptr : n->children.back()))
GETTER(GetLocalName,
       n->hasName && n->type == 1
           ? Value::String(n->name.find(':') == std::string::npos ? n->name : n->name.substr(n->name.find(':') + 1))
           : Value::Null())
GETTER(GetPrefix,
       n->hasName && n->type == 1
           ? Value::String(n->name.find(':') == std::string::npos ? "" : n->name.substr(0, n->name.find(':')))
           : Value::Null())
#undef GETTER

Value GetChildNodes(Vm& vm, Object* self, std::vector<Value>&) {
    XmlNode* n = AsNode(self);
    if (!n) {
        return {};
    }
    // Creates the array lazily for nodes that never had one.
    if (!n->childArray) {
        RefreshChildArray(vm, n);
    }
    return Value::Obj(n->childArray);
}

// Finds n by linear search in its parent's children and steps by step, returning null off either
// end or when n has no parent.
Value Sibling(XmlNode* n, int step) {
    if (!n || !n->parent) {
        return Value::Null();
    }
    auto& v = n->parent->children;
    auto it = std::find(v.begin(), v.end(), n);
    if (it == v.end()) {
        return Value::Null();
    }
    ptrdiff_t i = (it - v.begin()) + step;
    if (i < 0 || i >= static_cast<ptrdiff_t>(v.size())) {
        return Value::Null();
    }
    return Value::Obj(v[static_cast<size_t>(i)]);
}

// The prefix an attribute declares a namespace for: "xmlns:p" declares p; "xmlns" followed by anything else
// declares the default namespace (""). Other attributes declare nothing.
bool DeclaredPrefix(const std::string& attr, std::string& prefix) {
    if (attr.rfind("xmlns", 0) != 0) {
        return false;
    }
    // "xmlns:" alone also declares "", since the size must exceed 6 before the suffix is used.
    prefix = attr.size() > 6 && attr[5] == ':' ? attr.substr(6) : "";
    return true;
}

// Walks the node and its ancestors, each one's attributes in order, until `match` says stop.
template <class F>
bool FindDeclaration(Vm& vm, XmlNode* n, F&& match) {
    // Starts at n itself, so a declaration on a nearer node shadows the same prefix declared
    // further up.
    for (XmlNode* p = n; p; p = p->parent) {
        if (!p->attributes) {
            continue;
        }
        // A copy: converting a value may run script that changes the attributes.
        std::vector<std::pair<std::string, Value>> attrs;
        p->attributes->props.ForEach([&](const Property& attr) { attrs.emplace_back(attr.name, attr.value); });
        for (const auto& [name, value] : attrs) {
            std::string prefix;
            if (DeclaredPrefix(name, prefix) && match(prefix, value)) {
                return true;
            }
        }
    }
    return false;
}

// Returns null when no node up the chain declares the prefix; otherwise it returns the declared
// value as a string.
Value NamespaceFor(Vm& vm, XmlNode* n, const std::string& prefix) {
    Value out = Value::Null();
    FindDeclaration(vm, n, [&](const std::string& p, const Value& v) {
        if (p != prefix) {
            return false;
        }
        out = Value::String(vm.ToString(v));
        return true;
    });
    return out;
}

Value GetNamespace(Vm& vm, Object* self, std::vector<Value>&) {
    XmlNode* n = AsNode(self);
    if (!n || !n->hasName || n->type != 1) {
        return Value::Null();
    }
    size_t colon = n->name.find(':');
    // An unprefixed name looks up the default namespace, and null becomes "", e.g. `<p:a
    // xmlns:p="u"/>` gives "u".
    Value v = NamespaceFor(vm, n, colon == std::string::npos ? "" : n->name.substr(0, colon));
    return v.IsNull() ? Value::String("") : v;
}

Value NodeNamespaceForPrefix(Vm& vm, Object* self, std::vector<Value>& a) {
    XmlNode* n = AsNode(self);
    if (!n || a.empty()) {
        return Value::Null();
    }
    return NamespaceFor(vm, n, vm.ToString(a[0]));
}

Value NodePrefixForNamespace(Vm& vm, Object* self, std::vector<Value>& a) {
    XmlNode* n = AsNode(self);
    if (!n || a.empty()) {
        return Value::Null();
    }
    std::string uri = vm.ToString(a[0]);
    Value out = Value::Null();
    // The first declaration whose value matches as a string wins, searching the node first; a
    // matching default namespace gives "".
    FindDeclaration(vm, n, [&](const std::string& p, const Value& v) {
        if (vm.ToString(v) != uri) {
            return false;
        }
        out = Value::String(p);
        return true;
    });
    return out;
}

Value GetNext(Vm& vm, Object* self, std::vector<Value>&) {
    return Sibling(AsNode(self), 1);
}

Value GetPrevious(Vm& vm, Object* self, std::vector<Value>&) {
    return Sibling(AsNode(self), -1);
}

Value SetNodeName(Vm& vm, Object* self, std::vector<Value>& a) {
    // undefined leaves the name as it is; null takes it away.
    XmlNode* n = AsNode(self);
    if (n && !Arg(a, 0).IsUndefined()) {
        n->hasName = !Arg(a, 0).IsNull();
        n->name = vm.ToString(Arg(a, 0));
    }
    return {};
}

Value SetNodeValue(Vm& vm, Object* self, std::vector<Value>& a) {
    if (XmlNode* n = AsNode(self)) {
        // Both null and undefined clear the value, so nodeValue then reads back as null.
        n->hasValue = !Arg(a, 0).IsNullish();
        n->value = vm.ToString(Arg(a, 0));
    }
    return {};
}

// Backs load, send and the other network methods registered in InstallXml; each call returns
// undefined and has no effect.
Value Nothing(Vm& vm, Object* self, std::vector<Value>& a) {
    return {};
}

}  // namespace

void InstallXml(Vm& vm) {
    auto method = [&vm](Object* into, const char* name, NativeFn fn) {
        vm.NewNative(name, fn, into, kDontEnum | kDontDelete);
    };
    auto accessor = [&vm](Object* into, const char* name, NativeFn get, NativeFn set) {
        // Accessor properties are added straight to the prototype, with a native getter and, when
        // given, a native setter.
        Property& p = into->props.Add(vm.Key(name), name);
        p.getter = vm.NewFunction(get);
        p.setter = set ? vm.NewFunction(set) : nullptr;
        p.flags = kDontEnum | kDontDelete;
    };
    // The node prototype must exist before the XMLNode constructor is created from it and before
    // XML's prototype is chained to it.
    vm.xmlNodeProto = vm.NewObject();
    Object* nodeCtor = vm.NewFunction(NodeConstruct, vm.xmlNodeProto);
    nodeCtor->nativeConstruct = NodeConstruct;
    vm.Define(vm.global, "XMLNode", Value::Obj(nodeCtor), kDontEnum);
    Object* np = vm.xmlNodeProto;
    method(np, "appendChild", NodeAppendChild);
    method(np, "insertBefore", NodeInsertBefore);
    method(np, "removeNode", NodeRemove);
    method(np, "cloneNode", NodeClone);
    method(np, "hasChildNodes", NodeHasChildren);
    method(np, "toString", NodeToString);
    method(np, "getNamespaceForPrefix", NodeNamespaceForPrefix);
    method(np, "getPrefixForNamespace", NodePrefixForNamespace);
    accessor(np, "nodeType", GetNodeType, nullptr);
    accessor(np, "nodeName", GetNodeName, SetNodeName);
    accessor(np, "nodeValue", GetNodeValue, SetNodeValue);
    accessor(np, "attributes", GetAttributes, nullptr);
    accessor(np, "childNodes", GetChildNodes, nullptr);
    accessor(np, "parentNode", GetParent, nullptr);
    accessor(np, "firstChild", GetFirstChild, nullptr);
    accessor(np, "lastChild", GetLastChild, nullptr);
    accessor(np, "nextSibling", GetNext, nullptr);
    accessor(np, "previousSibling", GetPrevious, nullptr);
    accessor(np, "localName", GetLocalName, nullptr);
    accessor(np, "prefix", GetPrefix, nullptr);
    accessor(np, "namespaceURI", GetNamespace, nullptr);

    vm.xmlProto = vm.GetHeap().New<Object>(Kind::kObject);
    // XML documents inherit every XMLNode method and accessor through this prototype link.
    vm.xmlProto->proto = np;
    Object* xmlCtor = vm.NewFunction(XmlConstruct, vm.xmlProto);
    xmlCtor->nativeConstruct = XmlConstruct;
    vm.Define(vm.global, "XML", Value::Obj(xmlCtor), kDontEnum);
    method(vm.xmlProto, "parseXML", XmlParse);
    method(vm.xmlProto, "createElement", XmlCreateElement);
    method(vm.xmlProto, "createTextNode", XmlCreateText);
    for (const char* n : {"load", "send", "sendAndLoad", "addRequestHeader", "getBytesLoaded", "getBytesTotal"}) {
        method(vm.xmlProto, n, Nothing);
    }
    vm.Define(vm.xmlProto, "contentType", Value::String("application/x-www-form-urlencoded"), kDontEnum);
    // Stored on the prototype, so setting ignoreWhite on a document, or on XML.prototype, changes
    // how the next parse handles whitespace.
    vm.Define(vm.xmlProto, "ignoreWhite", Value::Bool(false), kDontEnum);
}

}  // namespace avm1
