#pragma once
// The script language's unit of data: every global, stack slot, instruction
// operand, native argument and result, and every value of a message the
// engine posts to a script.
//
// A value is a payload, a type byte, a mode byte and a 16-bit count. The
// payload is pointer-sized (this build is 64-bit); ints, floats, slot indices,
// code addresses and handles use its low 32 bits and keep the upper half zero.
// Texts, buffers and type names own their storage, which lives in the one
// process-wide ScriptValueBlock() so that any library may grow or free a
// value another library filled.
//
// Object values (type 6) hold either a pointer the virtual machine allocated
// itself (an array or class record) or a 32-bit engine handle. Only a value
// whose mode byte carries SCRIPT_MODE_VM_OBJECT holds a pointer; everything
// else is at most a handle and is never dereferenced.
#include <cstddef>
#include <cstdint>
#include <cstring>

enum ScriptValueType : uint8_t {
  SVT_NONE = 0,
  SVT_STRING = 1,
  SVT_INT = 2,
  SVT_FLOAT = 3,
  SVT_BUFFER = 4,
  SVT_REFERENCE = 5,
  SVT_OBJECT = 6,  // object or dynamic array
  SVT_TYPENAME = 9,
  // A text the interpreter reads where a variable, an element or the string
  // table keeps it: on the stack only, from its push to the comparison or
  // join that consumes it, with nothing in between that could change or
  // free that text (the code check proves it). It owns nothing, and a copy
  // of it is nothing (Assign leaves the target as it was).
  SVT_TEXT_VIEW = 12,
};

// Mode byte of a reference (type 5).
enum ScriptRefMode : uint8_t {
  REF_GLOBAL = 0,  // global slot index
  REF_FRAME = 1,   // stack slot BP + index
  REF_STACK = 2,   // stack slot SP + index
  REF_CODE = 3,    // code address, not a slot
};

// Mode byte of a freshly initialised value.
constexpr uint8_t SCRIPT_MODE_FRESH = 0xFF;
// Mode byte of an object value whose payload is a pointer the virtual machine
// allocated. No other mode lets an object value be dereferenced.
constexpr uint8_t SCRIPT_MODE_VM_OBJECT = 0xA6;

// Longest buffer a value can hold: its length lives in the 16-bit count.
constexpr size_t SCRIPT_BUFFER_MAX = 0xFFFF;

// The types a copy takes as they stand (payload, type, mode and count): 0,
// 2, 3, 5, 6 and 10, one flag for each of the 256 type bytes.
struct ScriptPlainCopyTypes {
  bool is[256];
};
constexpr ScriptPlainCopyTypes MakeScriptPlainCopyTypes() {
  ScriptPlainCopyTypes t{};
  const int types[] = {SVT_NONE, SVT_INT, SVT_FLOAT, SVT_REFERENCE, SVT_OBJECT, 10};
  for (int type : types) t.is[type] = true;
  return t;
}
inline constexpr ScriptPlainCopyTypes kScriptPlainCopyTypes = MakeScriptPlainCopyTypes();

// Tag for the all-zero value (mode 0) that argument lists start with.
struct ScriptValueZero {};

// The texts of one character (ScriptValue::SetCharText): byte b at 2 * b,
// its terminator after it, held by the process for its whole run.
struct ScriptCharTexts {
  char bytes[512];
};
extern const ScriptCharTexts kScriptCharTexts;

class ScriptValue {
public:
  // The empty value: payload 0, type 0, mode 0xFF, count 0.
  ScriptValue() = default;
  explicit ScriptValue(ScriptValueZero) : mode_(0) {}
  ~ScriptValue() {
    if (OwnsStorage()) FreeStorage();
  }
  // Copies follow the one copy rule (Assign): a type-name value is never
  // duplicated, so a copy of one is the empty value.
  ScriptValue(const ScriptValue& other) { Assign(other); }
  ScriptValue& operator=(const ScriptValue& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  static bool IsOwningType(uint8_t type) {
    return type == SVT_STRING || type == SVT_BUFFER || type == SVT_TYPENAME;
  }

  uint8_t Type() const { return type_; }
  uint8_t Mode() const { return mode_; }
  uint16_t Count() const { return count_; }
  // The mode byte may be rewritten freely except that an object value never
  // gains the VM-owned mark this way (only SetVmObject gives it).
  void SetMode(uint8_t mode) {
    mode_ = (type_ == SVT_OBJECT && mode == SCRIPT_MODE_VM_OBJECT) ? 0 : mode;
  }
  // The count of a non-owning value (an instruction's second operand).
  // Owned storage keeps its count: it bounds what may be read from it.
  void SetCount(uint16_t count) {
    if (!IsOwningType(type_)) count_ = count;
  }

  // Frees owned storage and becomes the empty value.
  [[gnu::always_inline]] void Clear() {
    if (OwnsStorage()) FreeStorage();
    ClearPlain();
  }

  // --- numbers: the interpreter's hot path, kept inline ---
  void SetInt(int32_t i) {
    if (IsOwningType(type_)) DropStorage();
    bits_ = static_cast<uint32_t>(i);
    SetType(SVT_INT);
  }
  void SetFloat(float f) {
    if (IsOwningType(type_)) DropStorage();
    uint32_t w;
    std::memcpy(&w, &f, 4);
    bits_ = w;
    SetType(SVT_FLOAT);
  }
  // Type 2: SetInt of f truncated toward zero; type 3: SetFloat; any other
  // type: no effect.
  void SetNumber(uint8_t type, float f);
  int32_t Int() const { return static_cast<int32_t>(static_cast<uint32_t>(bits_)); }
  float Float() const {
    uint32_t w = static_cast<uint32_t>(bits_);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }
  // The low 32 bits of the payload, whatever the type.
  uint32_t Word() const { return static_cast<uint32_t>(bits_); }
  // The whole payload, for tests of zero (a float -0.0 is not zero).
  uint64_t Bits() const { return bits_; }
  bool PayloadIsZero() const { return bits_ == 0; }
  // Overwrites the payload with a plain 32-bit word and keeps the type, as
  // the interpreter's arithmetic does. A value that owned storage frees it
  // and becomes an int; an object value loses its VM-owned mark, so a number
  // can never turn into a pointer.
  [[gnu::always_inline]] void SetWord(uint32_t word) {
    if (IsOwningType(type_)) {
      DropStorage();
      type_ = SVT_INT;
    } else if (type_ == SVT_OBJECT && mode_ == SCRIPT_MODE_VM_OBJECT) {
      mode_ = 0;
    }
    bits_ = word;
  }

  // Becomes what a copy of number (an int or float value) is once SetWord
  // gave it word: number's type, mode and count with word as its payload.
  // number may be this value itself.
  [[gnu::always_inline]] void SetWordOf(const ScriptValue& number, uint32_t word) {
    const uint32_t tags = number.Tags();
    if (IsOwningType(type_)) DropStorage();
    bits_ = word;
    SetTags(tags);
  }
  // The type, mode and count as one word (the type in its low byte), for a
  // decoded instruction that keeps a constant beside its payload word.
  uint32_t TagWord() const { return Tags(); }
  // Becomes the value of payload word and tag word tags (from TagWord); for
  // a value that owns no storage (a free stack slot).
  [[gnu::always_inline]] void InitTagged(uint32_t word, uint32_t tags) {
    bits_ = word;
    SetTags(tags);
  }
  // SetWordOf for a value that owns no storage (a free stack slot).
  [[gnu::always_inline]] void InitWordOf(const ScriptValue& number, uint32_t word) {
    const uint32_t tags = number.Tags();
    bits_ = word;
    SetTags(tags);
  }
  bool IsNumber() const { return static_cast<uint8_t>(type_ - SVT_INT) < 2; }
  // An int, a float or the empty value: nothing owned, nothing pointed to.
  bool IsNumberOrEmpty() const { return type_ <= SVT_FLOAT && type_ != SVT_STRING; }
  // SetWord for a value IsNumberOrEmpty() holds: only the payload changes.
  [[gnu::always_inline]] void SetNumberWord(uint32_t word) { bits_ = word; }
  // Becomes the int i with the tags of a fresh value (mode and count those
  // of the empty value), whatever it held: a comparison's result, which
  // keeps nothing of its operands, so that it is the same whichever of them
  // was below.
  [[gnu::always_inline]] void SetFreshInt(int32_t i) {
    if (IsOwningType(type_)) DropStorage();
    bits_ = static_cast<uint32_t>(i);
    SetTags(kEmptyTags | SVT_INT);
  }
  // Clear for a value that owns no storage.
  [[gnu::always_inline]] void ClearPlain() {
    bits_ = 0;
    SetTags(kEmptyTags);
  }

  // --- references ---
  void SetReference(uint32_t index, uint8_t mode) {
    if (IsOwningType(type_)) DropStorage();
    bits_ = index;
    SetTags(SVT_REFERENCE | static_cast<uint32_t>(mode) << 8);
  }

  // SetReference for a value that owns no storage (a free stack slot).
  [[gnu::always_inline]] void InitReference(uint32_t index, uint8_t mode) {
    bits_ = index;
    SetTags(SVT_REFERENCE | static_cast<uint32_t>(mode) << 8);
  }

  // --- objects ---
  // An object value holding a pointer the virtual machine allocated (the
  // first element of an array, or an element inside one).
  void SetVmObject(void* pointer) {
    if (IsOwningType(type_)) DropStorage();
    bits_ = reinterpret_cast<uintptr_t>(pointer);
    SetTags(kVmObjectTags);
  }
  // SetVmElement for a value that owns no storage (a free stack slot).
  [[gnu::always_inline]] void InitVmElement(void* first, int32_t i) {
    bits_ = reinterpret_cast<uintptr_t>(static_cast<ScriptValue*>(first) + i);
    SetTags(kVmObjectTags | static_cast<uint32_t>(i < 0xFFFF ? i : 0xFFFF) << 16);
  }
  // Takes the pointer and the element index of other, an object value
  // IsVmObject() holds, into a value that owns no storage.
  [[gnu::always_inline]] void InitVmObjectFrom(const ScriptValue& other) { CopyBits(other); }
  // InitFrom of a value whose type IsPlainCopyType holds, into a value that
  // owns no storage.
  [[gnu::always_inline]] void InitPlainFrom(const ScriptValue& other) { CopyBits(other); }
  // An object value holding the address of element i of the array that
  // starts at first. The count keeps i (0xFFFF for any larger index), so a
  // check that cannot prove the array still lives finds its start again.
  void SetVmElement(void* first, int32_t i) {
    if (IsOwningType(type_)) DropStorage();
    InitVmElement(first, i);
  }
  // An object value naming an engine object by its 32-bit handle.
  void SetObjectHandle(uint32_t handle) {
    if (IsOwningType(type_)) DropStorage();
    bits_ = handle;
    SetTags(SVT_OBJECT);
  }
  bool IsVmObject() const { return type_ == SVT_OBJECT && mode_ == SCRIPT_MODE_VM_OBJECT; }
  // The VM pointer of a marked object value; null for anything else.
  void* VmObject() const {
    return IsVmObject() ? reinterpret_cast<void*>(static_cast<uintptr_t>(bits_)) : nullptr;
  }
  // The handle an int or an unmarked object value carries; 0 otherwise.
  uint32_t Handle() const {
    if (type_ == SVT_INT || (type_ == SVT_OBJECT && mode_ != SCRIPT_MODE_VM_OBJECT))
      return static_cast<uint32_t>(bits_);
    return 0;
  }

  // --- texts, buffers, type names (owned storage) ---
  // Becomes a string holding a copy of text (text may be null: the empty
  // text, keeping any storage).
  void SetString(const char* text) { SetOwnedText(text, SVT_STRING); }
  // Becomes the string of the one character c (not the terminator), read
  // from a table the process holds rather than from storage of its own: a
  // character read from a text costs no allocation. Its count is 0, so
  // nothing is ever written into it in place (a later text takes storage of
  // its own), and freeing it frees nothing.
  void SetCharText(char c) {
    if (IsOwningType(type_)) DropStorage();
    bits_ = reinterpret_cast<uintptr_t>(&kScriptCharTexts.bytes[2 * static_cast<unsigned char>(c)]);
    count_ = 0;
    type_ = SVT_STRING;
  }
  // Becomes a type name holding a copy of text (the record of a dynamic
  // object keeps its type this way).
  void SetTypeName(const char* text) { SetOwnedText(text, SVT_TYPENAME); }
  // Becomes a view of text (null: the empty text); for a value that owns
  // no storage (a free stack slot).
  void SetTextView(const char* text) {
    bits_ = reinterpret_cast<uintptr_t>(text != nullptr ? text : "");
    SetTags(SVT_TEXT_VIEW | static_cast<uint32_t>(SCRIPT_MODE_FRESH) << 8);
  }
  // Becomes a view of other's text when other is a string, a copy of other
  // otherwise; for a free stack slot whose reader only reads the text.
  [[gnu::always_inline]] void InitViewOf(const ScriptValue& other) {
    if (other.Type() == SVT_STRING)
      SetTextView(other.Text());
    else
      InitFrom(other);
  }
  // A view becomes a string holding a copy of the text it reads (what the
  // push it came from would have made without lending); any other value
  // stays as it is.
  void OwnViewedText() {
    if (type_ != SVT_TEXT_VIEW) return;
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(bits_));
    bits_ = 0;
    type_ = SVT_NONE;
    count_ = 0;
    SetString(text);
  }
  // The text of a string, a type name or a view; the empty text for anything
  // else.
  const char* TextOrView() const {
    return type_ == SVT_TEXT_VIEW ? reinterpret_cast<const char*>(static_cast<uintptr_t>(bits_))
                                  : Text();
  }
  // Becomes a buffer holding a copy of length bytes (bytes may be null:
  // zeros). A length above SCRIPT_BUFFER_MAX is refused with a log line and
  // the value is left as it was; returns false then.
  bool SetBuffer(const void* bytes, size_t length);
  // The text of a string or type name; the empty text for a null payload or
  // any other type.
  const char* Text() const {
    if ((type_ == SVT_STRING || type_ == SVT_TYPENAME) && bits_ != 0)
      return reinterpret_cast<const char*>(static_cast<uintptr_t>(bits_));
    return "";
  }
  // The bytes of a buffer (null when it has none) and their number.
  const uint8_t* BufferData() const {
    return type_ == SVT_BUFFER ? reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(bits_))
                               : nullptr;
  }
  size_t BufferLength() const { return (type_ == SVT_BUFFER && bits_ != 0) ? count_ : 0; }

  // --- the copy rule, used by every copy the system makes ---
  //   0, 2, 3, 5, 6, 10: clear, then copy payload, type, mode and count;
  //   1: SetString with the other's text;
  //   4: SetBuffer with the other's bytes and count;
  //   7, 8, 9, 11..255: nothing, this value keeps its content.
  [[gnu::always_inline]] void Assign(const ScriptValue& other) {
    if (IsPlainCopyType(other.type_)) {
      if (IsOwningType(type_)) DropStorage();
      CopyBits(other);
    } else {
      AssignOwned(other);
    }
  }
  // One load from a table of every type: the copy of a value is on the
  // interpreter's hottest paths.
  static bool IsPlainCopyType(uint8_t type) { return kScriptPlainCopyTypes.is[type]; }
  // Assign, for a value that owns no storage (a free stack slot): what it
  // held needs no look.
  [[gnu::always_inline]] void InitFrom(const ScriptValue& other) {
    if (IsPlainCopyType(other.type_))
      CopyBits(other);
    else
      AssignOwned(other);
  }
  // What Assign(other) and then other.Clear() leave, without copying a text:
  // a string's storage passes to this value. other is not this value.
  [[gnu::always_inline]] void TakeFrom(ScriptValue& other) {
    if (IsPlainCopyType(other.type_) || other.type_ == SVT_STRING) {
      if (OwnsStorage()) FreeStorage();
      CopyBits(other);
      other.ClearPlain();
    } else {
      Assign(other);
      other.Clear();
    }
  }

  // A value that came from outside (a file, a message): owning types get no
  // storage (the empty text or buffer, a null payload being read as empty),
  // and an object value is at most a handle (its VM-owned mark is dropped).
  void SetUntrusted(uint8_t type, uint8_t mode, uint16_t count, uint32_t word);
  // SetUntrusted's rule on a payload word and a tag word as they lie in a
  // file (type, mode, count from the low byte up): what a value read from
  // outside may hold. Readers that build values from their fields use it.
  static void Untrusted(uint32_t& word, uint32_t& tags) {
    const uint8_t type = static_cast<uint8_t>(tags);
    if (IsOwningType(type)) {
      word = 0;
      tags &= 0xFFFFu;
    } else if (type == SVT_OBJECT && static_cast<uint8_t>(tags >> 8) == SCRIPT_MODE_VM_OBJECT) {
      tags &= 0xFFFF00FFu;
    }
  }

  // The payload word as a 32-bit file or wire field: ints, floats, indices
  // and handles as they are; 0 for owned storage and VM pointers, whose
  // address means nothing outside this process.
  uint32_t ExportWord() const {
    if (IsOwningType(type_) || IsVmObject() || type_ == SVT_TEXT_VIEW) return 0;
    return static_cast<uint32_t>(bits_);
  }
  // The int and the float a value reads as in the interpreter's arithmetic
  // and indices: the payload word, 0 for a value whose payload is an
  // address (a text, owned or lent, a buffer, an array or a record), which
  // no script and no log line may see.
  int32_t NumberInt() const { return static_cast<int32_t>(ExportWord()); }
  float NumberFloat() const {
    const uint32_t w = ExportWord();
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }

  bool OwnsStorage() const { return IsOwningType(type_) && bits_ != 0; }

  // Takes everything other holds, storage included, and leaves it empty;
  // for a value that owns no storage. other is not this value.
  [[gnu::always_inline]] void MoveFrom(ScriptValue& other) {
    CopyBits(other);
    other.ClearPlain();
  }

  // Exchanges everything, storage included, with other; allocates nothing.
  void Swap(ScriptValue& other) {
    ScriptValue* a = this;
    ScriptValue* b = &other;
    uint64_t bits = a->bits_;
    uint8_t type = a->type_, mode = a->mode_;
    uint16_t count = a->count_;
    a->bits_ = b->bits_;
    a->type_ = b->type_;
    a->mode_ = b->mode_;
    a->count_ = b->count_;
    b->bits_ = bits;
    b->type_ = type;
    b->mode_ = mode;
    b->count_ = count;
  }

private:

  // The type, mode and count as one word, read and written in one move (the
  // bytes as they lie in memory: type first).
  static constexpr uint32_t kEmptyTags = static_cast<uint32_t>(SCRIPT_MODE_FRESH) << 8;
  static constexpr uint32_t kVmObjectTags = SVT_OBJECT | static_cast<uint32_t>(SCRIPT_MODE_VM_OBJECT) << 8;
  [[gnu::always_inline]] uint32_t Tags() const {
    static_assert(offsetof(ScriptValue, type_) == kTagsOffset && offsetof(ScriptValue, mode_) == kTagsOffset + 1 &&
                      offsetof(ScriptValue, count_) == kTagsOffset + 2,
                  "type, mode and count lie in one word after the payload");
    uint32_t tags;
    std::memcpy(&tags, reinterpret_cast<const unsigned char*>(this) + kTagsOffset, 4);
    return tags;
  }
  [[gnu::always_inline]] void SetTags(uint32_t tags) {
    std::memcpy(reinterpret_cast<unsigned char*>(this) + kTagsOffset, &tags, 4);
  }
  // A new type with the mode and count kept, written as the whole tag word
  // (see CopyBits).
  [[gnu::always_inline]] void SetType(uint8_t type) { SetTags((Tags() & ~0xFFu) | type); }
  static constexpr size_t kTagsOffset = sizeof(uint64_t);

  // The payload, a storage pointer included, and the tag word of other. Read
  // as the payload word and the tag word, the widths they are written with:
  // one 16-byte read of a value whose payload was just written alone cannot
  // take the written bytes from the processor's store queue and waits for
  // the store to reach the cache. Both are read before either is written,
  // so other may be this value.
  [[gnu::always_inline]] void CopyBits(const ScriptValue& other) {
    const uint64_t bits = other.bits_;
    const uint32_t tags = other.Tags();
    bits_ = bits;
    SetTags(tags);
  }
  void SetOwnedText(const char* text, uint8_t type);
  void AssignOwned(const ScriptValue& other);
  // Frees the storage in ScriptValueBlock(); a text of one character holds
  // none.
  void FreeStorage();
  // FreeStorage of storage that is not a text of one character.
  void FreeHeldStorage();
  // Frees storage if any, and sets payload and count to 0.
  void DropStorage() {
    if (bits_ != 0) FreeStorage();
    bits_ = 0;
    count_ = 0;
  }
  // Makes sure the storage holds at least n bytes (reusing it when count
  // says it is big enough). Returns false when the pool could not supply it;
  // the value then has no storage.
  bool Reserve(size_t n, const void* keepAlive);

  uint64_t bits_ = 0;  // payload
  uint8_t type_ = SVT_NONE;
  uint8_t mode_ = SCRIPT_MODE_FRESH;
  uint16_t count_ = 0;
};

static_assert(sizeof(ScriptValue) == 16, "a script value is a pointer-sized payload and 4 bytes of tags");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the tag word puts the type in its low byte");
