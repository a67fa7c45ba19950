// Boost.URL ships as sources in this Boost release; the program compiles them once, here.
#include <boost/url/src.hpp>
