// Loads a module's bytes as the shell does and prints what its Hello.Greet says.
#include "engine/core/File.h"
#include "engine/platform/CodeLoader.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_module FILE.dll.bytes\n");
        return 2;
    }
    auto assembly = engine::CodeLoader::LoadAssembly(engine::File::ReadAllBytes(argv[1]), "Hello");
    const engine::AssemblyType* type = assembly->GetType("Hello");
    if (!type) return 1;
    std::printf("%s\n", std::get<std::string>(type->CallStatic("Greet")).c_str());
    return 0;
}
