// The stand-in server's test database, built into this test program as well.
#include "../devserver/TestDatabase.cpp"
