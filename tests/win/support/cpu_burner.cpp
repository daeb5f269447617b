// Keeps one processor busy until it is ended from outside (by testkit::CpuLoad, by its handle).
int main() {
    volatile unsigned long long spins = 0;
    for (;;) spins = spins + 1;
}
