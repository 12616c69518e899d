// A valid shared object that is not a code module: it exports no module entry.
extern "C" int not_a_module_entry(void) { return 42; }
