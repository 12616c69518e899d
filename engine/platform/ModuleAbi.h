#pragma once
/* The binary interface between the code loader (CodeLoader.h) and a loadable
 * code module: a shared object that names its assembly and lists its types,
 * each with static and instance operations that the shell calls by name.
 *
 * A module exports exactly one C function, VELA_MODULE_ENTRY, returning a
 * table in static storage:
 *
 *   static TheGame g_game;
 *   static VelaValue GetInstance(const VelaValue*, int32_t) { return VelaObjectValue(&g_game, "TheGame"); }
 *   static VelaValue Init(void* self, const VelaValue*, int32_t) {
 *       static_cast<TheGame*>(self)->Init();
 *       return VelaNoneValue();
 *   }
 *   static const VelaOperationInfo kTheGameOps[] = {
 *       {"GetInstance", VELA_OPERATION_STATIC, 0, GetInstance, nullptr},
 *       {"Init", VELA_OPERATION_INSTANCE, 0, nullptr, Init},
 *   };
 *   static const VelaTypeInfo kTypes[] = {{"TheGame", nullptr, kTheGameOps, 2}};
 *   static const VelaModuleInfo kModule = {VELA_MODULE_ABI_VERSION, "Game", kTypes, 1};
 *   VELA_DEFINE_MODULE_ENTRY { return &kModule; }
 *
 * Rules:
 * - Every table and name lives as long as the module (modules are never unloaded).
 * - A type may name a base type of the same module; operations are looked up
 *   on the type first, then up its bases (so an inherited "GetInstance" is found).
 * - paramCount is the exact number of arguments, or VELA_ANY_ARGUMENT_COUNT.
 *   The loader checks the count; the operation checks the kinds it accepts.
 * - Text passed in is valid during the call. Text handed back must stay valid
 *   until the next call into the same module on the same thread (a literal, a
 *   member, a static buffer); the loader copies it at once. Avoid thread_local
 *   in modules: a module opened from a memory file with a thread-local makes
 *   the sanitizers' leak checker crash at exit.
 * - An object is the module's own pointer with the name of its type in the
 *   same module. The module owns it; the loader never frees it.
 * - Operations are C++ functions built by this project's toolchain: an
 *   exception they throw reaches the caller of the loader unchanged.
 * - Modules link the shared engine (and framework, app) libraries, so they see
 *   the same process-wide services as the shell.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VELA_MODULE_ABI_VERSION 1
#define VELA_MODULE_ENTRY "vela_module_info"
#define VELA_ANY_ARGUMENT_COUNT (-1)

/* The head of the module entry's definition, exported by name even from a
 * module built with hidden symbols (as vela_game_module builds them):
 *   VELA_DEFINE_MODULE_ENTRY { return &kModule; } */
#ifdef __cplusplus
#define VELA_DEFINE_MODULE_ENTRY extern "C" __attribute__((visibility("default"))) const VelaModuleInfo* vela_module_info(void)
#else
#define VELA_DEFINE_MODULE_ENTRY __attribute__((visibility("default"))) const VelaModuleInfo* vela_module_info(void)
#endif

typedef enum VelaValueKind {
    VELA_VALUE_NONE = 0,
    VELA_VALUE_BOOL = 1,
    VELA_VALUE_INT = 2,    /* 64-bit signed */
    VELA_VALUE_DOUBLE = 3,
    VELA_VALUE_TEXT = 4,   /* NUL-terminated UTF-8 */
    VELA_VALUE_OBJECT = 5
} VelaValueKind;

typedef struct VelaObjectRef {
    void* pointer;
    const char* typeName;
} VelaObjectRef;

typedef struct VelaValue {
    int32_t kind; /* a VelaValueKind */
    union {
        int32_t boolean;
        int64_t integer;
        double number;
        const char* text;
        VelaObjectRef object;
    } as;
} VelaValue;

typedef VelaValue (*VelaStaticOperation)(const VelaValue* args, int32_t argCount);
typedef VelaValue (*VelaInstanceOperation)(void* self, const VelaValue* args, int32_t argCount);

typedef enum VelaOperationKind { VELA_OPERATION_STATIC = 0, VELA_OPERATION_INSTANCE = 1 } VelaOperationKind;

typedef struct VelaOperationInfo {
    const char* name;
    int32_t kind;       /* a VelaOperationKind */
    int32_t paramCount; /* or VELA_ANY_ARGUMENT_COUNT */
    VelaStaticOperation staticOperation;     /* set for static operations */
    VelaInstanceOperation instanceOperation; /* set for instance operations */
} VelaOperationInfo;

typedef struct VelaTypeInfo {
    const char* name;     /* without namespace: "TheGame" */
    const char* baseName; /* a type of the same module, or null */
    const VelaOperationInfo* operations;
    int32_t operationCount;
} VelaTypeInfo;

typedef struct VelaModuleInfo {
    int32_t abiVersion; /* VELA_MODULE_ABI_VERSION */
    const char* assemblyName; /* the simple name: "Game" */
    const VelaTypeInfo* types;
    int32_t typeCount;
} VelaModuleInfo;

typedef const VelaModuleInfo* (*VelaModuleEntry)(void);

static inline VelaValue VelaNoneValue(void) {
    VelaValue v;
    v.kind = VELA_VALUE_NONE;
    v.as.integer = 0;
    return v;
}
static inline VelaValue VelaBoolValue(int32_t b) {
    VelaValue v;
    v.kind = VELA_VALUE_BOOL;
    v.as.integer = 0;
    v.as.boolean = b ? 1 : 0;
    return v;
}
static inline VelaValue VelaIntValue(int64_t i) {
    VelaValue v;
    v.kind = VELA_VALUE_INT;
    v.as.integer = i;
    return v;
}
static inline VelaValue VelaDoubleValue(double d) {
    VelaValue v;
    v.kind = VELA_VALUE_DOUBLE;
    v.as.number = d;
    return v;
}
static inline VelaValue VelaTextValue(const char* text) {
    VelaValue v;
    v.kind = VELA_VALUE_TEXT;
    v.as.text = text;
    return v;
}
static inline VelaValue VelaObjectValue(void* pointer, const char* typeName) {
    VelaValue v;
    v.kind = VELA_VALUE_OBJECT;
    v.as.object.pointer = pointer;
    v.as.object.typeName = typeName;
    return v;
}

#ifdef __cplusplus
}
#endif
