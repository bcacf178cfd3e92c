// A window module of another build: the program must refuse to run it.
extern "C" {
extern const char tavrolinWindowBuild[];
const char tavrolinWindowBuild[] = "another build";

int tavrolinRunWindow(int*, char**, bool)
{
    return 42;
}
}
