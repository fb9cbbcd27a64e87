// A shared library in a bundle, without a plug-in entry point: the manager must skip it.
extern "C" __attribute__((visibility("default"))) int pools_no_entry_answer()
{
    return 42;
}
