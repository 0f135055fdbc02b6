# The automation module against the test component of the hosting contract
# (ProbeLib.Probe): calls, conversions, errors, events and type information.
import datetime
import decimal
import gc
import pydoc
import weakref

import pytest

import automation


@pytest.fixture
def probe(probe_registered):
    return automation.Dispatch("ProbeLib.Probe")


# ---- calls ------------------------------------------------------------------

@pytest.mark.parametrize("call, expected", [
    (lambda p: p.Add(2), 12),                      # optional argument takes its default
    (lambda p: p.Add(2, 3), 5),
    (lambda p: p.add(B=1, a=5), 6),                # names without regard to case
    (lambda p: p.Add(7, b=1), 8),
    (lambda p: p.Add("4", 2.5), 6),                # converted to the declared types
    (lambda p: p.Twice(21), 42),                   # one by-reference value comes back alone
    (lambda p: p.Swap(1, "x"), ("x", 1)),          # several come back as a tuple
    (lambda p: p.Describe(), "missing"),           # optional without a default: omitted
    (lambda p: p(1), "one"),                       # default member
    (lambda p: p[2], "two"),
    (lambda p: p.Item(0), "zero"),
    (lambda p: p.Scale(1), 1.0),                   # indexed property read
    (lambda p: p.scale(Index=2), 1.0),
], ids=["default", "positional", "keywords", "mixed", "converted", "byref-one", "byref-two",
        "omitted", "call-default", "index-default", "item", "indexed", "indexed-keyword"])
def test_calls(probe, call, expected):
    assert call(probe) == expected


def test_properties_read_and_write(probe):
    assert probe.Name == "probe"
    probe.Name = "changed"
    assert probe.Name == "changed"
    probe.NAME = "case"
    assert probe.name == "case"
    probe.SetScale(1, 2.5)
    assert probe.Scale(1) == 2.5
    assert probe.Scale(0) == 1.0


def test_indexed_property_write_through_the_setter_of_any_case(probe):
    probe.setscale(3, 4.25)
    assert probe.Scale(3) == 4.25


def test_objects_pass_through_and_keep_their_identity(probe, probe_registered):
    other = automation.Dispatch("ProbeLib.Probe")
    other.Name = "other"
    first, second = probe.Swap(other, 1)
    assert first == 1
    assert second == other and second != probe
    assert second.Name == "other"
    assert automation.Dispatch(probe) is probe
    assert len({probe, other, second}) == 2


# ---- conversions ------------------------------------------------------------

@pytest.mark.parametrize("value, described", [
    (5, "Integer:5"),                   # the smallest integer that holds it
    (-32768, "Integer:-32768"),
    (40000, "Long:40000"),
    (-2**31, "Long:-2147483648"),
    (2**31, "Double:2147483648"),       # beyond Long: a Double while exact
    (2.5, "Double:2.5"),
    ("text é", "String:text é"),
    (True, "Boolean:True"),
    (False, "Boolean:False"),
    (None, "Empty:"),
    (decimal.Decimal("1.5"), "Currency:1.5"),
    (decimal.Decimal("-0.00015"), "Currency:-0.0002"),  # halves to even
    (datetime.datetime(2024, 2, 29, 13, 5, 0), "Date:2/29/2024 1:05:00 PM"),
    (datetime.date(1999, 12, 31), "Date:12/31/1999"),
], ids=lambda v: repr(v))
def test_python_values_become_variants(probe, value, described):
    assert probe.Describe(value) == described


@pytest.mark.parametrize("prop, value, back", [
    ("Price", decimal.Decimal("12.3456"), decimal.Decimal("12.3456")),
    ("Price", decimal.Decimal("0.00005"), decimal.Decimal("0.0000")),   # halves to even
    ("Price", 3, decimal.Decimal("3")),
    ("When", datetime.datetime(2024, 5, 6, 7, 8, 9), datetime.datetime(2024, 5, 6, 7, 8, 9)),
    ("When", datetime.datetime(1800, 1, 2, 18, 0, 0), datetime.datetime(1800, 1, 2, 18, 0, 0)),
    ("When", datetime.datetime(1899, 12, 30), datetime.datetime(1899, 12, 30)),
    ("When", datetime.date(2000, 1, 1), datetime.datetime(2000, 1, 1)),
    ("Flag", True, True),
    ("Flag", 0, False),
], ids=lambda v: repr(v))
def test_values_come_back_as_python_values(probe, prop, value, back):
    setattr(probe, prop, value)
    got = getattr(probe, prop)
    assert got == back and type(got) is type(back)


def test_lists_and_tuples_become_arrays(probe):
    assert probe.Sum([1, 2, 3.5]) == 6.5
    assert probe.Sum((decimal.Decimal("0.25"), "2")) == 2.25
    assert probe.Sum([]) == 0
    assert probe.Swap([1, "a", None], 0)[1] == (1, "a", None)


def nested(depth):
    """A list holding a list ... `depth` lists deep, around the number 1."""
    value = 1
    for _ in range(depth):
        value = [value]
    return value


def containing_itself():
    value = [1]
    value.append(value)
    return value


@pytest.mark.parametrize("value, error", [
    (2**60, ValueError),
    (decimal.Decimal("1e20"), ValueError),
    (object(), TypeError),
    ({"a": 1}, TypeError),
    (containing_itself(), ValueError),
    (nested(65), ValueError),
    (nested(100000), ValueError),
], ids=["huge-int", "huge-decimal", "object", "dict", "self-containing", "one-too-deep",
        "very-deep"])
def test_values_without_an_automation_form_are_refused(probe, value, error):
    with pytest.raises(error):
        probe.Describe(value)


def test_arrays_nest_up_to_the_limit(probe):
    back = probe.Swap(nested(64), 0)[1]
    for _ in range(64):
        assert type(back) is tuple and len(back) == 1
        back = back[0]
    assert back == 1


# ---- errors -----------------------------------------------------------------

def error_of(call):
    with pytest.raises(automation.AutomationError) as caught:
        call()
    return caught.value


@pytest.mark.parametrize("call, number, scode", [
    (lambda p: p.Fail(53), 53, 0x800A0035),                  # the component's own error
    (lambda p: p.Item(7), 9, 0x800A0009),
    (lambda p: p[7], 9, 0x800A0009),
    (lambda p: p.SetScale(9, 1.0), 9, 0x800A0009),
    (lambda p: p.Add("abc"), 13, 0x80020005),                # type mismatch
    (lambda p: p.Add(1e10), 6, 0x8002000A),                  # overflow
    (lambda p: p.Add(), 449, 0x8002000F),                    # argument not optional
    (lambda p: p.Add(1, 2, 3), 450, 0x8002000E),             # too many arguments
    (lambda p: p.Sum(5), 13, 0x800A000D),
], ids=["raised", "item", "index", "setter", "mismatch", "overflow", "not-optional",
        "too-many", "not-an-array"])
def test_errors_carry_code_number_and_description(probe, call, number, scode):
    e = error_of(lambda: call(probe))
    assert e.number == number
    assert e.scode & 0xFFFFFFFF == scode
    assert e.hresult == e.scode
    assert e.description
    assert e.description in str(e) and str(number) in str(e)


def test_standard_descriptions(probe):
    assert error_of(lambda: probe.Fail(53)).description == "File not found"
    assert error_of(lambda: probe.Item(-1)).description == "Subscript out of range"


def test_objects_are_created_by_class_identifier_too(probe_registered):
    obj = automation.Dispatch("{6B1C2F0E-3A55-4C1B-9E1E-5D7A0C9B2E12}")
    assert type(obj).__name__ == "_Probe" and obj.Add(1, 1) == 2


def test_unknown_class_cannot_be_created(probe_registered):
    e = error_of(lambda: automation.Dispatch("ProbeLib.NoSuchClass"))
    assert e.number == 429


def test_unknown_names(probe):
    with pytest.raises(AttributeError):
        probe.NoSuchMember
    with pytest.raises(AttributeError):
        probe.NoSuchProperty = 1
    with pytest.raises(TypeError):
        probe.Add(1, c=2)
    with pytest.raises(TypeError):
        probe.Add(1, a=2)
    assert not hasattr(probe, "NoSuchMember")


def test_read_only_members_refuse_writes(probe):
    with pytest.raises(AttributeError):
        probe.Add = 1


# ---- objects without type information ---------------------------------------

@pytest.fixture
def untyped(probe):
    """The probe seen through a wrapper that ignores its type information,
    as for an object that gives none: every name goes to the object."""
    obj = automation.DispatchObject()
    object.__setattr__(obj, "_oleobj_", probe._oleobj_)
    return obj


def test_objects_without_type_information_are_called_by_name(untyped):
    assert untyped.Name == "probe"
    untyped.Name = "late"
    assert untyped.Name == "late"
    assert untyped.Add(2, b=3) == 5
    assert untyped.Add(2) == 12
    assert untyped(1) == "one"
    assert untyped[2] == "two"
    assert untyped.Scale(1) == 1.0  # a member that needs arguments is called
    with pytest.raises(TypeError):
        untyped(Index=1)
    with pytest.raises(AttributeError):
        untyped.NoSuchMember
    assert error_of(lambda: untyped.Fail(62)).number == 62


# ---- events -----------------------------------------------------------------

class Recorder:
    def __init__(self):
        self.seen = []
        self.cancel = None

    def OnChanged(self, text, cancel):
        self.seen.append(("Changed", text, cancel))
        return self.cancel

    def OnTick(self, count):
        self.seen.append(("Tick", count))


def test_dispatch_with_events_calls_the_handler(probe_registered):
    obj = automation.DispatchWithEvents("ProbeLib.Probe", Recorder)
    assert isinstance(obj, Recorder)
    assert obj.Notify("hello") is False
    obj.cancel = True                    # a handler attribute, not a property
    assert obj.Notify("again") is True   # the return value writes Cancel back
    assert obj.seen == [("Changed", "hello", False), ("Tick", 1),
                        ("Changed", "again", False), ("Tick", 2)]
    obj.Name = "a property still"
    assert obj.Name == "a property still"


def test_with_events_connects_a_handler_to_an_existing_object(probe):
    handler = automation.WithEvents(probe, Recorder)
    handler.cancel = True
    assert probe.Notify("x") is True
    assert handler.seen == [("Changed", "x", False), ("Tick", 1)]
    gone = weakref.ref(handler)
    del handler
    assert gone() is None
    assert probe.Notify("y") is False     # disconnected


def test_handlers_without_a_method_ignore_the_event(probe):
    class OnlyTicks:
        def __init__(self):
            self.ticks = []

        def OnTick(self, count):
            self.ticks.append(count)

    handler = automation.WithEvents(probe, OnlyTicks)
    assert probe.Notify("x") is False
    assert handler.ticks == [1]


def test_a_raising_handler_is_reported_and_the_call_goes_on(probe, unraisable):
    class Raising:
        def OnChanged(self, text, cancel):
            raise RuntimeError("handler failed on " + text)

    handler = automation.WithEvents(probe, Raising)
    with unraisable() as seen:
        assert probe.Notify("x") is False
    assert len(seen) == 1
    assert "handler failed on x" in str(seen[0].exc_value)
    assert probe.Name == "probe"
    del handler


def test_a_handler_return_value_that_does_not_fit_is_reported(probe, unraisable):
    class Wrong:
        def OnChanged(self, text, cancel):
            return "not a boolean"

    handler = automation.WithEvents(probe, Wrong)
    with unraisable() as seen:
        assert probe.Notify("x") is False
    assert len(seen) == 1
    assert isinstance(seen[0].exc_value, automation.AutomationError)
    assert seen[0].exc_value.number == 13
    del handler


def test_releasing_the_object_releases_the_handler(probe_registered):
    obj = automation.DispatchWithEvents("ProbeLib.Probe", Recorder)
    obj.Notify("x")
    gone = weakref.ref(obj)
    del obj
    gc.collect()
    assert gone() is None


def test_events_need_an_object_with_events_and_a_weakly_referable_handler(probe):
    class Slotted:
        __slots__ = ()

    with pytest.raises(TypeError):
        automation.WithEvents(probe, Slotted)


# ---- type information for a person at the prompt -----------------------------

def test_dir_lists_the_members(probe):
    names = set(dir(probe))
    assert {"Add", "Swap", "Twice", "Fail", "Describe", "Notify", "Item", "Name", "Scale",
            "SetScale", "Sum", "Price", "When", "Flag"} <= names


def test_help_shows_signatures_and_help_strings(probe):
    text = pydoc.render_doc(probe, renderer=pydoc.plaintext)
    assert "Probe interface" in text
    assert "Add(a: Long, b: Long = 10) -> Long" in text
    assert "method Add" in text
    assert "property Name" in text
    assert "Twice(ByRef n: Long) -> n" in text
    assert "Swap(ByRef a: Variant, ByRef b: Variant) -> (a, b)" in text
    assert "Describe(x: Variant = <omitted>) -> String" in text
    assert "SetScale(Index, value)" in text
    method = pydoc.render_doc(probe.Add, renderer=pydoc.plaintext)
    assert "Add(a: Long, b: Long = 10) -> Long" in method and "method Add" in method
