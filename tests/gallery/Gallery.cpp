/*
 * Keeps every gallery entry in one list that each Registrar appends to. The list is a
 * function-local static, so it exists before any file's registrars run during static
 * initialization.
 */
#include "Gallery.h"

namespace Gallery {

std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

Registrar::Registrar(const QString& name, std::function<QWidget*()> make, QSize size)
{
    entries().push_back({name, std::move(make), size});
}

}  // namespace Gallery
