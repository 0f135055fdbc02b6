# The Python layer of the module `automation`, compiled into the extension
# and run in its namespace when it is imported. The C++ core gives it
# _ObjectRef (one reference to an object: invoke, ids_of_names, type_info,
# connect), _create and the conversions; this layer turns an interface's
# type information into a Python class whose attributes are the interface's
# members, so that dir() lists them and help() shows their help strings.
#
# Calls: attributes read and write properties; obj.Prop(args) reads an
# indexed property and obj.SetProp(args, value) writes one; obj.Method(...)
# calls a method with positional and keyword arguments (names compare
# without regard to case); omitted optional arguments take their defaults;
# by-reference arguments come back after the result: (result, ref1, ...),
# or the by-reference values alone for a member without a result.

import inspect as _inspect

DISPATCH_METHOD = 1
DISPATCH_PROPERTYGET = 2
DISPATCH_PROPERTYPUT = 4
DISPATCH_PROPERTYPUTREF = 8
DISPID_VALUE = 0
DISPID_PROPERTYPUT = -3

VT_VARIANT = 12
VT_VOID = 24
VT_ARRAY = 0x2000
VT_BYREF = 0x4000
_TYPE_MASK = 0x0FFF

DISP_E_MEMBERNOTFOUND = -2147352573
DISP_E_PARAMNOTOPTIONAL = -2147352561
DISP_E_BADPARAMCOUNT = -2147352562

# Member kinds as the type information numbers them.
_METHOD, _GET, _PUT, _PUTREF = 0, 1, 2, 3


class AutomationError(Exception):
    """An automation error: the status code (scode, also hresult), the run
    time's error number and the description, and the source when the object
    named one."""

    def __init__(self, scode, number, description, source=""):
        super().__init__(scode, number, description, source)
        self.scode = scode
        self.number = number
        self.description = description
        self.source = source

    @property
    def hresult(self):
        return self.scode

    def __str__(self):
        return "%s (error %d, status 0x%08X)" % (self.description, self.number,
                                                 self.scode & 0xFFFFFFFF)


class _Omitted:
    """Stands for an optional argument without a default in signatures."""

    def __repr__(self):
        return "<omitted>"


_OMITTED = _Omitted()


class _Param:
    """An argument as the type information describes it: name, type,
    type_name, optional, has_default, default."""

    def __init__(self, d):
        vars(self).update(d)
        self.byref = bool(self.type & VT_BYREF)

    def describe(self):
        text = "%s: %s" % (self.name, self.type_name)
        if self.byref:
            text = "ByRef " + text
        if self.has_default:
            text += " = %r" % (self.default,)
        elif self.optional:
            text += " = <omitted>"
        return text


class _Member:
    """A member as the type information describes it: name, id, kind,
    returns, returns_name, help and params."""

    def __init__(self, d):
        vars(self).update(d)
        self.params = [_Param(p) for p in d["params"]]
        # Worked out once for the calls: the declared types of the first n
        # arguments for every n, whether a call can take the fast path
        # (positional arguments, no by-reference ones to send back), and
        # which by-reference arguments are arrays (buffers the call fills).
        args = self.arguments()
        types = tuple(p.type for p in args)
        self.types_of_first = [types[:n] for n in range(len(types) + 1)]
        self.fast = not any(p.byref for p in args)
        self.filled = [bool(p.type & VT_ARRAY) for p in args if p.byref]

    def arguments(self):
        """The arguments a caller gives: a put's value is not one of them."""
        return self.params[:-1] if self.kind in (_PUT, _PUTREF) else self.params

    def signature_text(self, name=None):
        text = "%s(%s)" % (name or self.name, ", ".join(p.describe() for p in self.arguments()))
        # What a call returns: the result, then the by-reference arguments.
        returned = [self.returns_name] if self.returns != VT_VOID else []
        returned += [p.name for p in self.arguments() if p.byref]
        if len(returned) == 1:
            text += " -> " + returned[0]
        elif returned:
            text += " -> (%s)" % ", ".join(returned)
        return text

    def signature(self):
        params = [_inspect.Parameter("self", _inspect.Parameter.POSITIONAL_ONLY)]
        for p in self.arguments():
            if p.optional:
                default = p.default if p.has_default else _OMITTED
                params.append(_inspect.Parameter(p.name, _inspect.Parameter.POSITIONAL_OR_KEYWORD,
                                                 default=default))
            else:
                params.append(_inspect.Parameter(p.name, _inspect.Parameter.POSITIONAL_OR_KEYWORD))
        return _inspect.Signature(params)


class _Interface:
    """An interface's members, found by name without regard to case."""

    def __init__(self, info):
        self.name = info["name"]
        self.iid = info["iid"]
        self.help = info["help"]
        self.members = [_Member(m) for m in info["members"]]
        self.names = {}  # lower-case name -> the type library's spelling
        for m in self.members:
            self.names.setdefault(m.name.lower(), m.name)

    def find(self, name, kinds):
        lower = name.lower()
        for m in self.members:
            if m.name.lower() == lower and m.kind in kinds:
                return m
        return None

    def find_id(self, dispid, kinds):
        for m in self.members:
            if m.id == dispid and m.kind in kinds:
                return m
        return None


def _arguments(member, args, kwargs):
    """The values and declared types of a call, in declared order."""
    params = member.arguments()
    values = list(args)
    values += [_missing] * (len(params) - len(values))
    for key, value in kwargs.items():
        index = next((i for i, p in enumerate(params) if p.name.lower() == key.lower()), None)
        if index is None:
            raise TypeError("%s() got an unexpected keyword argument %r" % (member.name, key))
        if index < len(args):
            raise TypeError("%s() got multiple values for argument %r" % (member.name, key))
        values[index] = value
    # An omitted optional by-reference argument still goes by reference,
    # holding its default, so that the value written back comes back.
    for i, p in enumerate(params):
        if values[i] is _missing and p.byref and p.optional:
            values[i] = p.default if p.has_default else None
    while values and values[-1] is _missing:
        values.pop()
    types = [p.type for p in params[:len(values)]]
    return values, types


def _shape(member, result, outs):
    if not outs:
        return result
    # An argument declared as an array by reference is a buffer the call
    # fills: it comes back as a list. Other arrays come back as tuples.
    outs = [list(v) if array and isinstance(v, tuple) else v
            for v, array in zip(outs, member.filled)]
    if member.returns == VT_VOID:
        return outs[0] if len(outs) == 1 else tuple(outs)
    return (result,) + tuple(outs)


def _call(obj, member, flags, args, kwargs):
    if member.fast and not kwargs and len(args) < len(member.types_of_first):
        return obj._oleobj_.call(member.id, flags, args, member.types_of_first[len(args)])
    values, types = _arguments(member, args, kwargs)
    result, outs = obj._oleobj_.invoke(member.id, flags, values, types, [])
    return _shape(member, result, outs)


def _put(obj, member, index_args, value):
    values, types = _arguments(member, index_args, {})
    values = values + [_missing] * (len(member.arguments()) - len(values)) + [value]
    types = [p.type for p in member.params[:len(values) - 1]] + [member.params[-1].type]
    flags = DISPATCH_PROPERTYPUTREF if member.kind == _PUTREF else DISPATCH_PROPERTYPUT
    obj._oleobj_.invoke(member.id, flags, values, types, [DISPID_PROPERTYPUT])


def _late_call(obj, dispid_or_name, flags, args, kwargs):
    """A call on an object without type information: argument names are
    resolved by the object, nothing is known about by-reference ones."""
    ref = obj._oleobj_
    names = list(kwargs)
    if isinstance(dispid_or_name, str):
        ids = ref.ids_of_names([dispid_or_name] + names)
        dispid, named = ids[0], ids[1:]
    elif names:
        raise TypeError("keyword arguments need a member name on an object without type information")
    else:
        dispid, named = dispid_or_name, []
    values = list(args) + list(kwargs.values())
    return ref.invoke(dispid, flags, values, [], named)[0]


def _late_put(obj, dispid_or_name, index_args, value):
    ref = obj._oleobj_
    if isinstance(dispid_or_name, str):
        dispid = ref.ids_of_names([dispid_or_name])[0]
    else:
        dispid = dispid_or_name
    flags = DISPATCH_PROPERTYPUTREF if isinstance(value, DispatchObject) else DISPATCH_PROPERTYPUT
    ref.invoke(dispid, flags, list(index_args) + [value], [], [DISPID_PROPERTYPUT])


class _LateMethod:
    """A member of an object without type information, called later."""

    def __init__(self, obj, name):
        self._obj = obj
        self._name = name

    def __call__(self, *args, **kwargs):
        return _late_call(self._obj, self._name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, kwargs)


def _method(iface, member, flags, name=None):
    name = name or member.name
    if member.fast:
        dispid, types_of_first = member.id, member.types_of_first
        most = len(types_of_first)

        def call(self, *args, **kwargs):
            if kwargs or len(args) >= most:
                return _call(self, member, flags, args, kwargs)
            return self._oleobj_.call(dispid, flags, args, types_of_first[len(args)])
    else:
        def call(self, *args, **kwargs):
            return _call(self, member, flags, args, kwargs)

    call.__name__ = name
    call.__qualname__ = "%s.%s" % (iface.name, name)
    call.__doc__ = member.signature_text(name) + ("\n\n" + member.help if member.help else "")
    call.__signature__ = member.signature()
    return call


def _setter(iface, member, name):
    def call(self, *args):
        if not args:
            raise TypeError("%s() needs the value to write" % name)
        _put(self, member, args[:-1], args[-1])

    index = ", ".join(p.name for p in member.arguments())
    call.__name__ = name
    call.__qualname__ = "%s.%s" % (iface.name, name)
    call.__doc__ = "%s(%s%svalue)\n\nWrites %s.%s" % (
        name, index, ", " if index else "", member.name,
        ("\n\n" + member.help) if member.help else "")
    return call


def _property(iface, get, put):
    fget = fset = None
    if get is not None and get.fast:
        dispid = get.id

        def fget(self):
            return self._oleobj_.call(dispid, DISPATCH_PROPERTYGET, (), ())
    elif get is not None:
        def fget(self):
            return _call(self, get, DISPATCH_PROPERTYGET, (), {})
    if put is not None:
        def fset(self, value):
            _put(self, put, (), value)
    member = get or put
    doc = "%s: %s%s" % (member.name, get.returns_name if get else member.params[-1].type_name,
                        "" if put else " (read-only)")
    if member.help:
        doc += "\n\n" + member.help
    return property(fget, fset, None, doc)


def _namespace(iface):
    ns = {"__doc__": iface.help or ("Interface " + iface.name), "__module__": "automation",
          "_interface": iface}
    for name in dict.fromkeys(m.name for m in iface.members):
        method = iface.find(name, (_METHOD,))
        get = iface.find(name, (_GET,))
        put = iface.find(name, (_PUT,)) or iface.find(name, (_PUTREF,))
        if method is not None:
            ns[name] = _method(iface, method, DISPATCH_METHOD)
        elif get is not None and any(not p.optional for p in get.params):
            # An indexed property: read as obj.Name(index), written as
            # obj.SetName(index, value).
            ns[name] = _method(iface, get, DISPATCH_PROPERTYGET)
        else:
            ns[name] = _property(iface, get, put)
        if put is not None and (get is None or get.params) and iface.find("Set" + name, (_METHOD, _GET, _PUT, _PUTREF)) is None:
            ns["Set" + name] = _setter(iface, put, "Set" + name)
    return ns


_classes = {}


def _class_for(info):
    if info is None:
        return DispatchObject
    cls = _classes.get(info["iid"])
    if cls is None:
        iface = _Interface(info)
        cls = type(iface.name, (DispatchObject,), _namespace(iface))
        _classes[info["iid"]] = cls
    return cls


def _wrap(ref):
    cls = _class_for(ref.type_info())
    obj = cls.__new__(cls)
    object.__setattr__(obj, "_oleobj_", ref)
    return obj


class DispatchObject:
    """An automation object, called late-bound by member names.

    Properties are attributes; an indexed property is read as obj.Prop(i)
    and written as obj.SetProp(i, value); methods take positional and
    keyword arguments; obj(...) and obj[...] use the default member."""

    _interface = None

    def __init__(self, *args, **kwargs):
        # Instances are made by Dispatch; a handler class's __init__ may call
        # this through super() and finds nothing to do.
        pass

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        iface = type(self)._interface
        if iface is not None:
            canonical = iface.names.get(name.lower())
            if canonical is None and name.lower().startswith("set"):
                rest = iface.names.get(name[3:].lower())
                canonical = "Set" + rest if rest else None
            if canonical is not None and canonical != name and hasattr(type(self), canonical):
                return getattr(self, canonical)
            raise AttributeError("'%s' object has no member '%s'" % (iface.name, name))
        ref = self._oleobj_
        try:
            dispid = ref.ids_of_names([name])[0]
        except AutomationError:
            raise AttributeError("the object has no member '%s'" % name) from None
        try:
            return ref.invoke(dispid, DISPATCH_PROPERTYGET, [], [], [])[0]
        except AutomationError as e:
            if e.scode in (DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTOPTIONAL):
                return _LateMethod(self, name)
            raise

    def __setattr__(self, name, value):
        cls = type(self)
        if name.startswith("_") or isinstance(getattr(cls, name, None), property):
            object.__setattr__(self, name, value)
            return
        iface = cls._interface
        if iface is not None:
            put = iface.find(name, (_PUT, _PUTREF))
            if put is not None:
                if isinstance(value, DispatchObject):
                    put = iface.find(name, (_PUTREF,)) or put
                _put(self, put, (), value)
            elif cls.__mro__[1] is not DispatchObject:
                # A handler class's own attribute (DispatchWithEvents).
                object.__setattr__(self, name, value)
            else:
                raise AttributeError("'%s' object has no property '%s'" % (iface.name, name))
            return
        _late_put(self, name, (), value)

    def _default(self, kinds):
        iface = type(self)._interface
        if iface is None:
            return None
        return iface.find_id(DISPID_VALUE, kinds) or iface.find("Item", kinds)

    def __call__(self, *args, **kwargs):
        member = self._default((_METHOD, _GET))
        if member is None:
            return _late_call(self, DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, kwargs)
        flags = DISPATCH_METHOD if member.kind == _METHOD else DISPATCH_PROPERTYGET
        return _call(self, member, flags, args, kwargs)

    def __getitem__(self, key):
        args = key if isinstance(key, tuple) else (key,)
        member = self._default((_GET, _METHOD))
        if member is None:
            return _late_call(self, DISPID_VALUE, DISPATCH_PROPERTYGET, args, {})
        flags = DISPATCH_METHOD if member.kind == _METHOD else DISPATCH_PROPERTYGET
        return _call(self, member, flags, args, {})

    def __setitem__(self, key, value):
        args = key if isinstance(key, tuple) else (key,)
        member = self._default((_PUT, _PUTREF))
        if member is None:
            _late_put(self, DISPID_VALUE, args, value)
        else:
            _put(self, member, args, value)

    def __iter__(self):
        # Collections of the host run time count from 1 to Count, unless
        # they say where they start (LBound: a form's Controls start at 0).
        iface = type(self)._interface
        if iface is None or iface.find("Count", (_GET, _METHOD)) is None:
            raise TypeError("'%s' object is not iterable" % type(self).__name__)
        start = self.LBound if iface.find("LBound", (_GET,)) is not None else 1
        for i in range(start, start + self.Count):
            yield self[i]

    def __len__(self):
        iface = type(self)._interface
        if iface is None or iface.find("Count", (_GET, _METHOD)) is None:
            raise TypeError("'%s' object has no Count" % type(self).__name__)
        return self.Count

    def __bool__(self):
        return True

    def __eq__(self, other):
        if not isinstance(other, DispatchObject):
            return NotImplemented
        return self._oleobj_.identity() == other._oleobj_.identity()

    def __hash__(self):
        return hash(self._oleobj_.identity())

    def __repr__(self):
        return "<automation object %s at 0x%x>" % (type(self).__name__, self._oleobj_.identity())


def Dispatch(progid_or_clsid):
    """Creates an object by programmatic name ("ProbeLib.Probe") or class
    identifier ("{...}") through the registry; an automation object passed in
    is returned as it is."""
    if isinstance(progid_or_clsid, DispatchObject):
        return progid_or_clsid
    return _wrap(_create(str(progid_or_clsid)))


_event_classes = {}


def DispatchWithEvents(progid_or_object, handler_class):
    """Creates an object (or takes one) and connects its events to an
    instance of handler_class, whose On<Event> methods are called with the
    events' arguments. The instance returned is both the object and the
    handler; releasing it disconnects the events. A handler's return value
    writes the event's by-reference arguments (a tuple for several)."""
    obj = Dispatch(progid_or_object)
    base = type(obj)
    key = (handler_class, base)
    cls = _event_classes.get(key)
    if cls is None:
        cls = type(handler_class.__name__, (handler_class, base), {"__module__": handler_class.__module__})
        _event_classes[key] = cls
    ref = obj._oleobj_.clone()
    inst = cls.__new__(cls)
    object.__setattr__(inst, "_oleobj_", ref)
    inst.__init__()
    ref.connect_owned(inst)
    return inst


def LoadForm(path):
    """Creates a form ("Desk.Form") and loads a form file into it; the
    load's warnings are the result of form.LoadFile, which this drops."""
    form = Dispatch("Desk.Form")
    form.LoadFile(path)
    return form


def WithEvents(obj, handler_class):
    """Connects the events of an existing object to a new instance of
    handler_class and returns that instance; the events stay connected while
    it lives."""
    obj = Dispatch(obj)
    handler = handler_class()
    connection = obj._oleobj_.connect(handler)
    object.__setattr__(handler, "_automation_events", connection)
    return handler
